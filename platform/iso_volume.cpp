// The program's walk of an ISO 9660 volume on a data track: an .iso image, a track of a cue
// sheet, a drive's data track. Every byte of it comes from the disc, so every length is checked
// against what holds it before the field it bounds is read, and nothing is allocated from a
// size the disc claims.
//
// The bytes, as read here (numbers little-endian; a "both-endian" number is its 32 bits
// little-endian then big-endian, of which the first half is read):
//
//   volume descriptors: a sector each from 16 sectors into the track, until one of type 255.
//     byte 0 type (1 primary, 2 supplementary), 1-5 "CD001"; the primary's root directory
//     record at byte 156. A supplementary descriptor whose escape sequence (byte 88) is "%/@",
//     "%/C" or "%/E" is a Joliet tree: its names are UCS-2, big-endian.
//   directory: `size` bytes from sector `extent`, in whole sectors. A record never crosses a
//     sector; a length byte of 0 ends its sector's records.
//   directory record:
//     0      length of the record (at least 34)
//     2      extent: the first sector (both-endian)
//     10     size in bytes (both-endian)
//     18     recording time (7 bytes: years since 1900, month, day, hour, minute, second, zone)
//     25     flags: 02h a directory, 04h an associated file, 80h the file goes on in the next
//            record (a file too large for one extent, or laid in pieces: its records follow
//            one another with the same name, each but the last flagged; the file is their
//            extents' bytes in record order)
//     32     n, the length of the name (at least 1)
//     33     the name: n bytes; "\0" is the directory itself, "\1" its parent
//     33+n   a pad byte when n is even, then the system use area to the record's end
//   system use area (Rock Ridge): after the bytes the root's SP entry says to skip (and the
//     14 bytes of attributes a CD-ROM XA disc puts first, "XA" at their byte 6), entries of
//     two letters, a length (at least 4) and a version, then their data:
//     SP  (in the root's "."): BEh EFh, the bytes to skip: the volume has Rock Ridge names
//     NM  flags (01h the name goes on in the next NM, 02h/04h the directory itself/its
//         parent), then a piece of the name
//     SL  the record is a symbolic link;  RE  a directory moved here from deeper in the tree
//     CL  (in a file's record) the directory moved from here: its sector (both-endian, at 4)
//     CE  the area goes on elsewhere: sector (both-endian, at 4), offset in it (at 12) and
//         length (at 20)
//     ST  the area ends
//
// The root's "." record names the root's own extent. Extents count from the disc's start (a
// volume mastered for a later session) or from the track's start (a plain image laid into
// the track); only the right reading finds the root's "." naming itself.
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>

#include <cdio/bytesex.h>
#include <cdio/iso9660.h>

#include "format/little_endian.h"
#include "format/utf8.h"
#include "platform/disc_image.h"
#include "platform/sector_cache.h"

namespace qf::platform {

namespace {

constexpr std::uint32_t BLOCK = DATA_SECTOR;
static_assert(BLOCK == ISO_BLOCKSIZE);
constexpr std::uint32_t FIRST_DESCRIPTOR = ISO_PVD_SECTOR;
constexpr std::uint32_t LAST_DESCRIPTOR = FIRST_DESCRIPTOR + 32;
// Larger than any directory a disc of this kind has: a record claiming more is damaged.
constexpr std::uint32_t LARGEST_DIRECTORY = 4u * 1024 * 1024;
// Rock Ridge names go on in at most this many continuation areas.
constexpr int MOST_CONTINUATIONS = 8;
constexpr std::size_t LONGEST_NAME = 255;
// More pieces than any file of a disc of this kind is laid in: a file recorded in more is
// damaged.
constexpr std::size_t MOST_EXTENTS = 64;

// The fields of a directory record.
constexpr std::size_t REC_LENGTH = 0, REC_EXTENT = 2, REC_SIZE = 10, REC_TIME = 18, REC_FLAGS = 25,
                      REC_NAME_LENGTH = 32, REC_NAME = 33;
constexpr std::size_t SHORTEST_RECORD = REC_NAME + 1;
static_assert(REC_EXTENT == offsetof(iso9660_dir_t, extent) && REC_SIZE == offsetof(iso9660_dir_t, size) &&
              REC_TIME == offsetof(iso9660_dir_t, recording_time) && REC_FLAGS == offsetof(iso9660_dir_t, file_flags) &&
              REC_NAME_LENGTH == offsetof(iso9660_dir_t, filename));
constexpr unsigned char ASSOCIATED_FILE = 0x04;
constexpr unsigned char GOES_ON = 0x80;

std::uint16_t dos_date_of(const struct tm& t) {
  const int year = std::clamp(t.tm_year + 1900, 1980, 2107);
  const int month = std::clamp(t.tm_mon + 1, 1, 12);
  const int day = std::clamp(t.tm_mday, 1, 31);
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

// A Joliet name: UCS-2, big-endian, as UTF-8.
std::string joliet_name(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t length = bytes.size();
  std::string out;
  for (std::size_t i = 0; i + 1 < length; i += 2) {
    std::uint32_t c = static_cast<std::uint32_t>(p[i]) << 8 | p[i + 1];
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < length) {
      const std::uint32_t low = static_cast<std::uint32_t>(p[i + 2]) << 8 | p[i + 3];
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    append_utf8(out, c);
  }
  return out;
}

struct Record {
  std::uint32_t extent = 0;
  std::uint32_t size = 0;
  unsigned char flags = 0;
  std::string_view iso_name;  // the record's own name bytes: "\0" for ".", "\1" for ".."
  const unsigned char* system_use = nullptr;
  std::size_t system_use_length = 0;
  const unsigned char* time = nullptr;  // the 7 bytes of its recording time
  bool directory() const { return (flags & ISO_DIRECTORY) != 0; }
};

bool is_self(const Record& r) { return r.iso_name == std::string_view("\0", 1); }
bool is_parent(const Record& r) { return r.iso_name == std::string_view("\1", 1); }

// Calls `take` for each record of one sector of a directory, of which `length` bytes belong to
// the directory. A record that does not fit the sector ends it; one too short for its fields
// or its name is passed over.
template <typename Take>
void each_record(const unsigned char* sector, std::size_t length, Take take) {
  for (std::size_t at = 0; at < length;) {
    const unsigned char* r = sector + at;
    const std::size_t len = r[REC_LENGTH];
    if (len == 0 || len > length - at) return;
    at += len;
    if (len < SHORTEST_RECORD) continue;
    const std::size_t name_len = r[REC_NAME_LENGTH];
    if (name_len == 0 || name_len > len - REC_NAME) continue;
    Record rec;
    rec.extent = le32(r + REC_EXTENT);
    rec.size = le32(r + REC_SIZE);
    rec.flags = r[REC_FLAGS];
    rec.iso_name = std::string_view(reinterpret_cast<const char*>(r + REC_NAME), name_len);
    const std::size_t su = REC_NAME + name_len + (name_len % 2 == 0 ? 1 : 0);
    if (su < len) {
      rec.system_use = r + su;
      rec.system_use_length = len - su;
    }
    rec.time = r + REC_TIME;
    take(rec);
  }
}

enum class Names { iso, rock_ridge, joliet };

DiscEntry root_entry(std::uint32_t first_sector, std::uint32_t size) {
  DiscEntry e;
  e.directory = true;
  e.first_sector = first_sector;
  e.size = size;
  return e;
}

class IsoVolume : public DiscImage {
 public:
  static std::unique_ptr<DiscImage> open(std::unique_ptr<SectorSource> source, std::string& error);

  bool readable(const DiscEntry& file, const std::string& directory) override {
    if (file.directory) return false;
    if (!file.unreadable.empty()) {
      failed(name() + ": the file " + shown(directory, file.name) + " " + file.unreadable);
      return false;
    }
    const std::vector<DiscExtent> one{{file.first_sector, file.size}};
    for (const DiscExtent& x : file.extents.empty() ? one : file.extents)
      if (x.size != 0 && !within_track(x.first_sector, x.size)) {
        failed(name() + ": the file " + shown(directory, file.name) + past_the_end(), cut_cause_);
        return false;
      }
    return true;
  }

 protected:
  DiscEntry root() const override { return root_; }
  std::string image_name() const override { return name(); }
  bool read_directory(const DiscEntry& dir, const std::string& path, std::vector<DiscEntry>& out) override;
  bool read_bytes(std::uint32_t first, std::uint64_t offset, std::size_t count, char* into) override {
    if (cache_.read(first, offset, count, into)) return true;
    const std::uint64_t sector = first + offset / BLOCK;
    if (!cut_short_.empty() && sector + (offset % BLOCK + count + BLOCK - 1) / BLOCK > track_->end())
      failed(name() + " cannot be read at sector " + std::to_string(sector) + ", past the end of " + cut_short_,
             cut_cause_);
    else
      failed_to_read(name() + " cannot be read at sector " + std::to_string(sector));
    return false;
  }

 private:
  explicit IsoVolume(std::unique_ptr<SectorSource> track) : track_(std::move(track)), cache_(*track_) {}

  std::string name() const { return track_->name(); }
  // A read of the track that failed: what the track says, which strikes every file it holds
  // as it strikes this one; else `fallback`, which names the place and whose cause is that the
  // track has places that cannot be read (a scratched disc).
  void failed_to_read(std::string fallback) {
    if (std::string why = track_->read_error(); !why.empty()) failed(std::move(why));
    else failed(std::move(fallback), name() + " has sectors that cannot be read");
  }
  // Why a read of the track failed: what the track says, else `fallback`.
  std::string unread(std::string fallback) const {
    std::string why = track_->read_error();
    return why.empty() ? fallback : why;
  }
  // How a directory or file past the track's end is said: past the end of the image, or of the
  // file the track lies in when that was cut short.
  std::string past_the_end() const {
    return cut_short_.empty() ? " goes past the end of the image" : " lies past the end of " + cut_short_;
  }
  static std::string shown(const std::string& directory, const std::string& entry) {
    return "/" + directory + (directory.empty() || entry.empty() ? "" : "/") + entry;
  }
  bool within_track(std::uint64_t first, std::uint64_t bytes) const {
    const std::uint64_t sectors = (bytes + BLOCK - 1) / BLOCK;
    return first >= track_->first() && first <= track_->end() && sectors <= track_->end() - first;
  }
  bool read_sector(std::uint64_t sector, unsigned char* into) {
    return sector <= std::numeric_limits<std::uint32_t>::max() &&
           cache_.read(static_cast<std::uint32_t>(sector), 0, BLOCK, reinterpret_cast<char*>(into));
  }
  bool root_names_itself(std::uint32_t base, std::uint32_t root, bool& rock_ridge);
  std::string rock_ridge_name(const Record& r, bool& leave_out, std::optional<std::uint32_t>& moved_to);
  bool moved_directory(std::uint32_t sector, DiscEntry& e);
  void take(const Record& r, std::vector<DiscEntry>& out);
  void add_piece(DiscEntry& e, const Record& r);
  std::uint32_t sector_of(std::uint32_t extent) const {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{base_} + extent, std::numeric_limits<std::uint32_t>::max()));
  }

  std::unique_ptr<SectorSource> track_;
  SectorCache cache_;
  std::uint32_t base_ = 0;  // added to the volume's extents
  Names names_ = Names::iso;
  std::size_t system_use_skip_ = 0;  // the root's SP entry: bytes before each record's entries
  DiscEntry root_;
  // When the track holds fewer sectors than its volume says it has: "disc (Track 1).bin, which
  // holds 4700 of the 9640 sectors its volume needs".
  std::string cut_short_;
  // What strikes every file past that end: "disc (Track 1).bin holds 4700 of the 9640 sectors
  // its volume needs"; "" when the track is whole.
  std::string cut_cause_;
};

std::unique_ptr<DiscImage> IsoVolume::open(std::unique_ptr<SectorSource> source, std::string& error) {
  const std::string name = source->name();
  auto volume = std::unique_ptr<IsoVolume>(new IsoVolume(std::move(source)));
  const SectorSource& track = *volume->track_;
  auto descriptor = [&](std::uint32_t n, void* into) {
    return track.end() > track.first() && FIRST_DESCRIPTOR + n < track.end() - track.first() &&
           volume->read_sector(std::uint64_t{track.first()} + FIRST_DESCRIPTOR + n, static_cast<unsigned char*>(into));
  };
  static_assert(sizeof(iso9660_pvd_t) == BLOCK && sizeof(iso9660_svd_t) == BLOCK);
  iso9660_pvd_t pvd;
  if (!descriptor(0, &pvd) || iso9660_get_pvd_type(&pvd) != ISO_VD_PRIMARY ||
      std::memcmp(pvd.id, ISO_STANDARD_ID, sizeof pvd.id) != 0) {
    error = volume->unread(name + " holds no ISO 9660 volume");
    return nullptr;
  }
  const std::uint32_t root = from_733(pvd.root_directory_record.extent);
  const std::uint32_t root_size = from_733(pvd.root_directory_record.size);
  bool rock_ridge = false;
  if (volume->root_names_itself(0, root, rock_ridge)) {
    volume->base_ = 0;
  } else if (volume->root_names_itself(track.first(), root, rock_ridge)) {
    volume->base_ = track.first();
  } else {
    error = volume->within_track(root, BLOCK) || volume->within_track(std::uint64_t{track.first()} + root, BLOCK)
                ? name + ": the root directory is damaged"
                : name + ": the root directory goes past the end of the image";
    return nullptr;
  }
  volume->root_ = root_entry(volume->base_ + root, root_size);
  volume->names_ = rock_ridge ? Names::rock_ridge : Names::iso;
  // A track that holds fewer sectors than its volume has was cut short (a copy broken off): it
  // is said now, and again where a read goes past its end.
  const std::uint64_t space = from_733(pvd.volume_space_size);
  const std::uint64_t held = track.end() - track.first();
  const std::uint64_t needed = volume->base_ == 0 ? (space > track.first() ? space - track.first() : 0) : space;
  if (needed > held) {
    const std::string holds =
        " holds " + std::to_string(held) + " of the " + std::to_string(needed) + " sectors its volume needs";
    volume->cut_short_ = name + ", which" + holds;
    volume->cut_cause_ = name + holds;
    volume->note(name + holds + ": it was cut short; copy it again from the disc or where it came from");
  }
  // Without Rock Ridge names, a Joliet tree gives the names as they were made.
  for (std::uint32_t n = 1; !rock_ridge && FIRST_DESCRIPTOR + n < LAST_DESCRIPTOR; ++n) {
    iso9660_svd_t svd;
    if (!descriptor(n, &svd) || std::memcmp(svd.id, ISO_STANDARD_ID, sizeof svd.id) != 0 || svd.type == ISO_VD_END)
      break;
    const char* esc = svd.escape_sequences;
    if (svd.type == ISO_VD_SUPPLEMENTARY && esc[0] == '%' && esc[1] == '/' &&
        (esc[2] == '@' || esc[2] == 'C' || esc[2] == 'E')) {
      const std::uint32_t joliet_root = from_733(svd.root_directory_record.extent);
      bool unused = false;
      if (!volume->root_names_itself(volume->base_, joliet_root, unused)) break;
      volume->root_ = root_entry(volume->base_ + joliet_root, from_733(svd.root_directory_record.size));
      volume->names_ = Names::joliet;
      break;
    }
  }
  return volume;
}

// Whether the root directory read at `base` + `root` begins with its "." naming `root`; and
// whether that record carries the mark of Rock Ridge names.
bool IsoVolume::root_names_itself(std::uint32_t base, std::uint32_t root, bool& rock_ridge) {
  std::array<unsigned char, BLOCK> sector;
  if (!within_track(std::uint64_t{base} + root, BLOCK) || !read_sector(std::uint64_t{base} + root, sector.data()))
    return false;
  bool found = false;
  each_record(sector.data(), BLOCK, [&, first = true](const Record& r) mutable {
    if (!first) return;
    first = false;
    found = is_self(r) && r.directory() && r.extent == root;
    const unsigned char* sp = r.system_use;
    rock_ridge = found && r.system_use_length >= 7 && sp[0] == 'S' && sp[1] == 'P' && sp[2] >= 7 && sp[4] == 0xBE &&
                 sp[5] == 0xEF;
    if (rock_ridge) system_use_skip_ = sp[6];
  });
  return found;
}

// The Rock Ridge name of a record ("" when it has none, and the record's ISO 9660 name answers
// for it); `leave_out` is set for a symbolic link and for a directory moved from elsewhere,
// `moved_to` for the place of a directory moved from here.
std::string IsoVolume::rock_ridge_name(const Record& r, bool& leave_out, std::optional<std::uint32_t>& moved_to) {
  std::string name;
  const unsigned char* su = r.system_use;
  std::size_t length = r.system_use_length;
  if (length >= 14 && su[6] == 'X' && su[7] == 'A') {
    su += 14;
    length -= 14;
  }
  if (system_use_skip_ > length) return name;
  su += system_use_skip_;
  length -= system_use_skip_;
  std::array<unsigned char, BLOCK> area;  // a continuation area
  for (int continuations = 0;;) {
    bool goes_on = false;
    std::uint32_t next_sector = 0, next_offset = 0, next_length = 0;
    for (std::size_t at = 0; at + 4 <= length;) {
      const unsigned char* e = su + at;
      const std::size_t len = e[2];
      if (len < 4 || len > length - at) break;
      at += len;
      const std::string_view tag(reinterpret_cast<const char*>(e), 2);
      if (tag == "ST") break;
      if (tag == "SL" || tag == "RE") leave_out = true;
      // NM: flags, then the name or a piece of it (CURRENT and PARENT carry no name).
      if (tag == "NM" && len >= 5 && (e[4] & 0x06) == 0)
        name.append(reinterpret_cast<const char*>(e + 5), std::min(len - 5, LONGEST_NAME - std::min(LONGEST_NAME, name.size())));
      if (tag == "CL" && len >= 12) moved_to = le32(e + 4);
      if (tag == "CE" && len >= 28) {
        goes_on = true;
        next_sector = le32(e + 4);
        next_offset = le32(e + 12);
        next_length = le32(e + 20);
      }
    }
    // A continuation area lies inside one sector of the track.
    if (!goes_on || ++continuations > MOST_CONTINUATIONS || next_offset >= BLOCK || next_length > BLOCK - next_offset)
      break;
    const std::uint64_t sector = std::uint64_t{base_} + next_sector;
    if (!within_track(sector, BLOCK) || !read_sector(sector, area.data())) break;
    std::memmove(area.data(), area.data() + next_offset, next_length);
    su = area.data();
    length = next_length;
  }
  return name;
}

bool IsoVolume::read_directory(const DiscEntry& dir, const std::string& path, std::vector<DiscEntry>& out) {
  const std::string what = path.empty() ? "the root directory" : "the directory /" + path;
  if (dir.size > LARGEST_DIRECTORY) {
    failed(name() + ": " + what + " is too large to be read (" + std::to_string(dir.size) + " bytes)");
    return false;
  }
  if (!within_track(dir.first_sector, dir.size)) {
    failed(name() + ": " + what + past_the_end(), cut_cause_);
    return false;
  }
  // The file whose records go on (flagged 80h): its name as the records spell it, and its entry
  // in `out` (none when it is left out, so that the records after its first are passed over
  // too). A record of another name, or the directory's end, breaks it off.
  struct Pieces {
    std::string iso_name;
    std::optional<std::size_t> entry;
  };
  std::optional<Pieces> open;
  auto break_off = [&] {
    if (open && open->entry) out[*open->entry].unreadable = "is recorded in pieces that break off";
    open.reset();
  };
  auto each = [&](const Record& r) {
    const bool goes_on = (r.flags & GOES_ON) != 0 && !r.directory();
    if (open && !r.directory() && r.iso_name == open->iso_name) {
      if (open->entry) add_piece(out[*open->entry], r);
      if (!goes_on) open.reset();
      return;
    }
    break_off();
    const std::size_t before = out.size();
    take(r, out);
    const bool listed = out.size() > before;
    if (!goes_on || (listed && out[before].directory)) return;
    open = Pieces{std::string(r.iso_name), listed ? std::optional<std::size_t>(before) : std::nullopt};
    if (listed) out[before].extents = {{out[before].first_sector, r.size}};
  };
  std::array<unsigned char, BLOCK> sector;
  for (std::uint32_t done = 0; done < dir.size; done += BLOCK) {
    if (!read_sector(std::uint64_t{dir.first_sector} + done / BLOCK, sector.data())) {
      failed_to_read(name() + ": " + what + " cannot be read");
      return false;
    }
    each_record(sector.data(), std::min<std::size_t>(BLOCK, dir.size - done), each);
  }
  break_off();
  return true;
}

// A further piece of a file recorded in several extents. A file in more pieces than any disc
// lays one in, or larger than a DOS file can be, is listed but cannot be read.
void IsoVolume::add_piece(DiscEntry& e, const Record& r) {
  if (!e.unreadable.empty()) return;
  if (e.extents.size() >= MOST_EXTENTS) {
    e.unreadable = "is recorded in more than " + std::to_string(MOST_EXTENTS) + " pieces";
    return;
  }
  const std::uint64_t size = std::uint64_t{e.size} + r.size;
  if (size > std::numeric_limits<std::uint32_t>::max()) {
    e.unreadable = "is larger than 4 GB";
    return;
  }
  e.extents.push_back({r.size == 0 ? 0 : sector_of(r.extent), r.size});
  e.size = static_cast<std::uint32_t>(size);
}

// Adds a record to a listing: ".", "..", associated files, symbolic links, directories moved
// from elsewhere and names that would lead elsewhere are left out. (A directory that leads back
// to one above it is left out where the path is known: DiscImage's walk.)
void IsoVolume::take(const Record& r, std::vector<DiscEntry>& out) {
  if (is_self(r) || is_parent(r) || (r.flags & ASSOCIATED_FILE) != 0) return;
  std::string name;
  bool leave_out = false;
  std::optional<std::uint32_t> moved_to;
  if (names_ == Names::joliet) {
    name = joliet_name(r.iso_name);
  } else {
    if (names_ == Names::rock_ridge && r.system_use != nullptr) name = rock_ridge_name(r, leave_out, moved_to);
    if (name.empty()) name = r.iso_name;
  }
  if (leave_out || name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
    return;
  DiscEntry e;
  e.name = std::move(name);
  e.directory = r.directory();
  e.size = r.size;
  // An extent past any sector number stays one: it is refused when read.
  e.first_sector = sector_of(r.extent);
  if (r.size == 0 && !e.directory) e.first_sector = 0;
  if (moved_to && !e.directory && !moved_directory(*moved_to, e)) return;
  iso9660_dtime_t when;
  static_assert(sizeof when == 7);
  std::memcpy(&when, r.time, sizeof when);
  struct tm t {};
  if (iso9660_get_dtime(&when, true, &t)) e.dos_date = dos_date_of(t);
  out.push_back(std::move(e));
}

// A directory moved from deep in the tree is the directory whose "." lies at `sector`; it
// takes that record's extent and size.
bool IsoVolume::moved_directory(std::uint32_t sector, DiscEntry& e) {
  std::array<unsigned char, BLOCK> bytes;
  const std::uint64_t at = std::uint64_t{base_} + sector;
  if (!within_track(at, BLOCK) || !read_sector(at, bytes.data())) return false;
  bool found = false;
  each_record(bytes.data(), BLOCK, [&, first = true](const Record& r) mutable {
    if (!first) return;
    first = false;
    if (!is_self(r) || !r.directory()) return;
    found = true;
    e.directory = true;
    e.first_sector = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{base_} + r.extent, std::numeric_limits<std::uint32_t>::max()));
    e.size = r.size;
  });
  return found;
}

}  // namespace

std::unique_ptr<DiscImage> open_volume(std::unique_ptr<SectorSource> track, std::string& error) {
  return IsoVolume::open(std::move(track), error);
}

}  // namespace qf::platform
