#include "platform/disc_image.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <limits>

#include <cdio/bytesex.h>
#include <cdio/cdio.h>
#include <cdio/iso9660.h>
#include <cdio/logging.h>

#include "platform/cdio_source.h"

namespace qf::platform {

namespace {

constexpr std::uint32_t BLOCK = ISO_BLOCKSIZE;
// A file larger than this is taken for a damaged directory entry rather than read into memory.
constexpr std::uint32_t LARGEST_FILE = 512u * 1024 * 1024;

// libcdio reports what it cannot read on standard error; the program reports it itself.
void quiet_libcdio() {
  cdio_loglevel_default = CDIO_LOG_ASSERT;
}

std::string_view dos_part(std::string_view name) {
  if (auto semi = name.rfind(';'); semi != std::string_view::npos &&
      std::all_of(name.begin() + static_cast<std::ptrdiff_t>(semi) + 1, name.end(),
                  [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
    name = name.substr(0, semi);
  while (!name.empty() && name.back() == '.') name.remove_suffix(1);
  return name;
}

std::uint16_t dos_date_of(const struct tm& t) {
  const int year = std::clamp(t.tm_year + 1900, 1980, 2107);
  const int month = std::clamp(t.tm_mon + 1, 1, 12);
  const int day = std::clamp(t.tm_mday, 1, 31);
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

// Turns a libiso9660 listing into entries: "." and "..", symbolic links and entries that are
// neither files nor directories are left out, so no name on the disc leads anywhere else.
bool take_listing(CdioList_t* list, std::vector<DiscEntry>& out) {
  if (list == nullptr) return false;
  CdioListNode_t* node;
  _CDIO_LIST_FOREACH(node, list) {
    const auto* s = static_cast<const iso9660_stat_t*>(_cdio_list_node_data(node));
    const std::string name = s->filename;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) continue;
    if (s->rr.b3_rock == yep && s->rr.psz_symlink != nullptr && s->rr.i_symlink > 0) continue;
    if (s->type != iso9660_stat_s::_STAT_FILE && s->type != iso9660_stat_s::_STAT_DIR) continue;
    DiscEntry e;
    e.name = name;
    e.directory = s->type == iso9660_stat_s::_STAT_DIR;
    e.first_sector = static_cast<std::uint32_t>(s->lsn);
    e.size = s->size;
    e.dos_date = dos_date_of(s->tm);
    out.push_back(std::move(e));
  }
  iso9660_filelist_free(list);
  return true;
}

std::string libiso_path(const std::string& directory) { return "/" + directory; }

class IsoFile : public DiscImage {
 public:
  explicit IsoFile(iso9660_t* iso) : iso_(iso) {}
  ~IsoFile() override { iso9660_close(iso_); }
  IsoFile(const IsoFile&) = delete;
  IsoFile& operator=(const IsoFile&) = delete;

 protected:
  bool read_directory(const std::string& path, std::vector<DiscEntry>& out) override {
    return take_listing(iso9660_ifs_readdir(iso_, libiso_path(path).c_str()), out);
  }
  bool read_sectors(std::uint32_t first, std::uint32_t count, char* into) override {
    const long want = static_cast<long>(count) * BLOCK;
    return iso9660_iso_seek_read(iso_, into, static_cast<lsn_t>(first), static_cast<long>(count)) == want;
  }

 private:
  iso9660_t* iso_;
};

class CdioDisc : public DiscImage {
 public:
  explicit CdioDisc(std::unique_ptr<CdioSource> source) : source_(std::move(source)), cdio_(source_->get()) {}

 protected:
  bool read_directory(const std::string& path, std::vector<DiscEntry>& out) override {
    return take_listing(iso9660_fs_readdir(cdio_, libiso_path(path).c_str()), out);
  }
  bool read_sectors(std::uint32_t first, std::uint32_t count, char* into) override {
    return cdio_read_data_sectors(cdio_, into, static_cast<lsn_t>(first), BLOCK, count) == DRIVER_OP_SUCCESS;
  }

 private:
  std::unique_ptr<CdioSource> source_;
  CdIo_t* cdio_;
};


// --- A volume on a later track ---
// libiso9660 reads a CD's volume descriptors at sector 16 only. On a disc whose first track is
// audio the volume lies on a later track, its descriptors 16 sectors into the track, and its
// extents count from the disc's start (a volume mastered for a later session) or from the
// track's start (a plain image laid into the track). Its directories are read here, every
// record checked against the sector that holds it and every extent against the track.

// A directory larger than this is taken for a damaged record.
constexpr std::uint32_t LARGEST_DIRECTORY = 16u * 1024 * 1024;
constexpr std::uint32_t FIRST_DESCRIPTOR = ISO_PVD_SECTOR;
constexpr std::size_t RECORD_NAME = offsetof(iso9660_dir_t, filename) + 1;

std::uint32_t le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

struct TrackSpan {
  std::uint32_t first = 0;  // the track's first sector
  std::uint32_t end = 0;    // the sector after its last
};

// The first track that holds data; nothing when the disc has none.
std::optional<TrackSpan> first_data_track(CdIo_t* cdio) {
  const track_t first = cdio_get_first_track_num(cdio);
  const track_t tracks = cdio_get_num_tracks(cdio);
  if (first == CDIO_INVALID_TRACK || tracks == CDIO_INVALID_TRACK) return std::nullopt;
  for (unsigned t = first; t < unsigned{first} + tracks && t <= CDIO_CD_MAX_TRACKS; ++t) {
    const auto track = static_cast<track_t>(t);
    const track_format_t format = cdio_get_track_format(cdio, track);
    if (format != TRACK_FORMAT_DATA && format != TRACK_FORMAT_XA) continue;
    const lsn_t a = cdio_get_track_lsn(cdio, track), b = cdio_get_track_last_lsn(cdio, track);
    if (a < 0 || b < a || b == std::numeric_limits<lsn_t>::max()) return std::nullopt;
    return TrackSpan{static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b) + 1};
  }
  return std::nullopt;
}

// A data track of a cue sheet or a drive, read through libcdio.
class CdioTrack : public SectorSource {
 public:
  CdioTrack(std::unique_ptr<CdioSource> source, TrackSpan span, std::string name)
      : source_(std::move(source)), span_(span), name_(std::move(name)) {}
  std::uint32_t first() const override { return span_.first; }
  std::uint32_t end() const override { return span_.end; }
  bool read(std::uint32_t sector, std::uint32_t count, char* into) override {
    if (sector < span_.first || sector >= span_.end || count > span_.end - sector) return false;
    return count == 0 ||
           cdio_read_data_sectors(source_->get(), into, static_cast<lsn_t>(sector), BLOCK, count) == DRIVER_OP_SUCCESS;
  }
  std::string name() const override { return name_; }

 private:
  std::unique_ptr<CdioSource> source_;
  TrackSpan span_;
  std::string name_;
};

enum class Names { iso, rock_ridge, joliet };

// The Rock Ridge name in a record's system use area ("" when it has none); `link` tells
// whether the record is a symbolic link. A name moved to a continuation area is not followed:
// the record's ISO 9660 name answers for it.
std::string rock_ridge_name(const unsigned char* su, std::size_t length, bool& link) {
  std::string name;
  link = false;
  // A CD-ROM XA disc puts its 14 bytes of attributes before the entries.
  if (length >= 14 && su[6] == 'X' && su[7] == 'A') {
    su += 14;
    length -= 14;
  }
  for (std::size_t at = 0; at + 4 <= length;) {
    const unsigned char* e = su + at;
    const std::size_t len = e[2];
    if (len < 4 || len > length - at) break;
    if (e[0] == 'S' && e[1] == 'L') link = true;
    // NM: flags, then the name or a part of it (CURRENT and PARENT carry no name).
    if (e[0] == 'N' && e[1] == 'M' && len >= 5 && (e[4] & 0x06) == 0)
      name.append(reinterpret_cast<const char*>(e + 5), len - 5);
    at += len;
  }
  return name;
}

// A Joliet name: UCS-2, big-endian, as UTF-8.
std::string joliet_name(const unsigned char* p, std::size_t length) {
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
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

struct Record {
  std::uint32_t extent = 0;
  std::uint32_t size = 0;
  bool directory = false;
  std::string_view iso_name;  // the record's own name bytes: "\0" for ".", "\1" for ".."
  const unsigned char* system_use = nullptr;
  std::size_t system_use_length = 0;
  const unsigned char* raw = nullptr;
};

// Calls `take` for each record of a directory's bytes. A record lies inside one sector; a zero
// length byte ends the records of its sector. Records that do not fit are passed over.
template <typename Take>
void each_record(const std::vector<unsigned char>& bytes, Take take) {
  for (std::size_t sector = 0; sector < bytes.size(); sector += BLOCK) {
    const std::size_t end = std::min(bytes.size(), sector + BLOCK);
    for (std::size_t at = sector; at < end;) {
      const unsigned char* r = bytes.data() + at;
      const std::size_t len = r[0];
      if (len == 0 || len > end - at) break;
      const std::size_t name_len = r[offsetof(iso9660_dir_t, filename)];
      if (len >= RECORD_NAME && name_len > 0 && name_len <= len - RECORD_NAME) {
        Record rec;
        rec.extent = le32(r + offsetof(iso9660_dir_t, extent));
        rec.size = le32(r + offsetof(iso9660_dir_t, size));
        rec.directory = (r[offsetof(iso9660_dir_t, file_flags)] & ISO_DIRECTORY) != 0;
        rec.iso_name = std::string_view(reinterpret_cast<const char*>(r + RECORD_NAME), name_len);
        const std::size_t su = RECORD_NAME + name_len + (name_len % 2 == 0 ? 1 : 0);
        if (su < len) {
          rec.system_use = r + su;
          rec.system_use_length = len - su;
        }
        rec.raw = r;
        take(rec);
      }
      at += len;
    }
  }
}

class TrackVolume : public DiscImage {
 public:
  // The volume on `track`, or nullptr when it holds none that can be read.
  static std::unique_ptr<DiscImage> open(std::unique_ptr<SectorSource> source) {
    SectorSource& track = *source;
    // The descriptors: the primary one 16 sectors into the track, the others after it.
    auto descriptor = [&](std::uint32_t n, void* into) {
      return FIRST_DESCRIPTOR + n < track.end() - track.first() &&
             track.read(track.first() + FIRST_DESCRIPTOR + n, 1, static_cast<char*>(into));
    };
    static_assert(sizeof(iso9660_pvd_t) == BLOCK && sizeof(iso9660_svd_t) == BLOCK);
    iso9660_pvd_t pvd;
    if (track.end() <= track.first() || !descriptor(0, &pvd) || iso9660_get_pvd_type(&pvd) != ISO_VD_PRIMARY ||
        std::memcmp(pvd.id, ISO_STANDARD_ID, sizeof pvd.id) != 0)
      return nullptr;
    auto volume = std::unique_ptr<TrackVolume>(new TrackVolume(std::move(source)));
    const std::uint32_t root = from_733(pvd.root_directory_record.extent);
    const std::uint32_t root_size = from_733(pvd.root_directory_record.size);
    // Absolute extents are the usual case; a plain image counts from the track's start. The
    // root's "." names its own extent, so only the right reading finds it there.
    bool rock_ridge = false;
    if (volume->root_names_itself(0, root, rock_ridge)) {
      volume->base_ = 0;
    } else if (volume->root_names_itself(track.first(), root, rock_ridge)) {
      volume->base_ = track.first();
    } else {
      return nullptr;
    }
    volume->root_ = {"", true, volume->base_ + root, root_size, 0};
    volume->names_ = rock_ridge ? Names::rock_ridge : Names::iso;
    // Without Rock Ridge names, a Joliet tree gives the names as they were made.
    for (std::uint32_t n = 1; !rock_ridge && n < 32; ++n) {
      iso9660_svd_t svd;
      if (!descriptor(n, &svd) || std::memcmp(svd.id, ISO_STANDARD_ID, sizeof svd.id) != 0 ||
          svd.type == ISO_VD_END)
        break;
      const char* esc = svd.escape_sequences;
      if (svd.type == ISO_VD_SUPPLEMENTARY && esc[0] == '%' && esc[1] == '/' &&
          (esc[2] == '@' || esc[2] == 'C' || esc[2] == 'E')) {
        const std::uint32_t joliet_root = from_733(svd.root_directory_record.extent);
        bool unused = false;
        if (!volume->root_names_itself(volume->base_, joliet_root, unused)) break;
        volume->root_ = {"", true, volume->base_ + joliet_root, from_733(svd.root_directory_record.size), 0};
        volume->names_ = Names::joliet;
        break;
      }
    }
    return volume;
  }

 protected:
  bool read_directory(const std::string& path, std::vector<DiscEntry>& out) override {
    DiscEntry dir = root_;
    if (!path.empty()) {
      const std::size_t slash = path.rfind('/');
      const std::vector<DiscEntry>* parent = list(slash == std::string::npos ? "" : path.substr(0, slash));
      if (parent == nullptr) return false;
      const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
      auto it = std::find_if(parent->begin(), parent->end(),
                             [&](const DiscEntry& e) { return e.directory && e.name == name; });
      if (it == parent->end()) return false;
      dir = *it;
    }
    if (dir.size > LARGEST_DIRECTORY) return false;
    const std::uint32_t sectors = (dir.size + BLOCK - 1) / BLOCK;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(sectors) * BLOCK);
    if (!read_sectors(dir.first_sector, sectors, reinterpret_cast<char*>(bytes.data()))) return false;
    bytes.resize(dir.size);
    each_record(bytes, [&](const Record& r) { take(r, out); });
    return true;
  }
  bool read_sectors(std::uint32_t first, std::uint32_t count, char* into) override {
    if (first < track_->first() || first >= track_->end() || count > track_->end() - first) return false;
    return count == 0 || track_->read(first, count, into);
  }

 private:
  explicit TrackVolume(std::unique_ptr<SectorSource> track) : track_(std::move(track)) {}

  // Whether the root directory read at `base` + `root` begins with its "." naming `root`; and
  // whether that record carries the mark of Rock Ridge names.
  bool root_names_itself(std::uint32_t base, std::uint32_t root, bool& rock_ridge) {
    if (std::uint64_t{base} + root > std::numeric_limits<std::uint32_t>::max()) return false;
    std::vector<unsigned char> bytes(BLOCK);
    if (!read_sectors(base + root, 1, reinterpret_cast<char*>(bytes.data()))) return false;
    bool found = false;
    each_record(bytes, [&](const Record& r) {
      if (found || r.raw != bytes.data()) return;
      found = r.iso_name == std::string_view("\0", 1) && r.directory && r.extent == root;
      rock_ridge = found && r.system_use_length >= 7 && r.system_use[0] == 'S' && r.system_use[1] == 'P' &&
                   r.system_use[4] == 0xBE && r.system_use[5] == 0xEF;
    });
    return found;
  }

  // Adds a record to a listing: "." and "..", symbolic links, names that would lead elsewhere
  // and extents that lie outside the track are left out.
  void take(const Record& r, std::vector<DiscEntry>& out) const {
    if (r.iso_name == std::string_view("\0", 1) || r.iso_name == std::string_view("\1", 1)) return;
    std::string name;
    bool link = false;
    if (names_ == Names::joliet) {
      name = joliet_name(reinterpret_cast<const unsigned char*>(r.iso_name.data()), r.iso_name.size());
    } else {
      if (names_ == Names::rock_ridge && r.system_use != nullptr)
        name = rock_ridge_name(r.system_use, r.system_use_length, link);
      if (name.empty()) name = r.iso_name;
    }
    if (link || name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
      return;
    DiscEntry e;
    e.name = std::move(name);
    e.directory = r.directory;
    e.size = r.size;
    if (r.size > 0) {
      const std::uint64_t first = std::uint64_t{base_} + r.extent;
      const std::uint64_t sectors = (std::uint64_t{r.size} + BLOCK - 1) / BLOCK;
      if (first < track_->first() || first + sectors > track_->end()) return;
      e.first_sector = static_cast<std::uint32_t>(first);
    }
    iso9660_dtime_t when;
    std::memcpy(&when, r.raw + offsetof(iso9660_dir_t, recording_time), sizeof when);
    struct tm t {};
    if (iso9660_get_dtime(&when, true, &t)) e.dos_date = dos_date_of(t);
    out.push_back(std::move(e));
  }

  std::unique_ptr<SectorSource> track_;
  std::uint32_t base_ = 0;  // added to the volume's extents
  Names names_ = Names::iso;
  DiscEntry root_;
};

}  // namespace

const std::vector<DiscEntry>* DiscImage::list(const std::string& directory) {
  auto it = listings_.find(directory);
  if (it == listings_.end()) {
    std::vector<DiscEntry> entries;
    std::optional<std::vector<DiscEntry>> listing;
    if (read_directory(directory, entries)) listing = std::move(entries);
    it = listings_.emplace(directory, std::move(listing)).first;
  }
  return it->second ? &*it->second : nullptr;
}

std::optional<std::vector<char>> DiscImage::read(const DiscEntry& file) {
  if (file.directory || file.size > LARGEST_FILE) return std::nullopt;
  const std::uint32_t sectors = (file.size + BLOCK - 1) / BLOCK;
  std::vector<char> data(static_cast<std::size_t>(sectors) * BLOCK);
  // Read in pieces, so that a drive is never asked for a huge span at once.
  constexpr std::uint32_t PIECE = 64;
  for (std::uint32_t done = 0; done < sectors;) {
    const std::uint32_t n = std::min(PIECE, sectors - done);
    if (!read_sectors(file.first_sector + done, n, data.data() + static_cast<std::size_t>(done) * BLOCK))
      return std::nullopt;
    done += n;
  }
  data.resize(file.size);
  return data;
}

bool disc_name_matches(std::string_view on_disc, std::string_view wanted) {
  on_disc = dos_part(on_disc);
  while (!wanted.empty() && wanted.back() == '.') wanted.remove_suffix(1);
  return !wanted.empty() && on_disc.size() == wanted.size() &&
         std::equal(on_disc.begin(), on_disc.end(), wanted.begin(), [](char a, char b) {
           return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
         });
}

std::unique_ptr<DiscImage> open_volume(std::unique_ptr<SectorSource> track, std::string& error) {
  const std::string name = track->name();
  if (auto volume = TrackVolume::open(std::move(track))) return volume;
  error = name + " holds no ISO 9660 volume";
  return nullptr;
}

std::unique_ptr<DiscImage> open_iso_image(const std::filesystem::path& image, std::string& error) {
  quiet_libcdio();
  iso9660_t* iso = iso9660_open_ext(image.c_str(), ISO_EXTENSION_ALL);
  if (iso == nullptr) {
    error = image.string() + " is not an ISO 9660 image";
    return nullptr;
  }
  return std::make_unique<IsoFile>(iso);
}

std::unique_ptr<DiscImage> open_cd_image(const std::string& source, std::string& error) {
  quiet_libcdio();
  auto cdio = std::make_unique<CdioSource>(source, error);
  if (!*cdio) return nullptr;
  // A volume on the first track is libiso9660's to read; one on a later track is read here.
  const std::optional<TrackSpan> data = first_data_track(cdio->get());
  if (!data || data->first == 0) {
    if (iso9660_fs_read_superblock(cdio->get(), ISO_EXTENSION_ALL)) return std::make_unique<CdioDisc>(std::move(cdio));
  } else if (auto volume = open_volume(std::make_unique<CdioTrack>(std::move(cdio), *data, source), error)) {
    return volume;
  }
  error = source + " holds no ISO 9660 data track";
  return nullptr;
}

}  // namespace qf::platform
