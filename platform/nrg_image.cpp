// A Nero image, NAME.nrg. Its numbers are big-endian.
//
// The footer, the file's last bytes:
//   "NER5" u64 first_chunk     (the last 12 bytes; version 2)
//   "NERO" u32 first_chunk     (the last 8 bytes; version 1)
// The chunks, one after another from first_chunk up to the footer or an END! chunk:
//   char id[4]  u32 size  u8 data[size]                 at most 4096 chunks
// The chunks read (version 2 name / version 1 name), each at most 64 KB; the rest are passed
// over (SINF: the tracks of a session, MTYP: the medium, CDTX: CD-TEXT, ...):
//   DAOX / DAOI   the tracks of a session written at once:
//                   0   u32  size (again)
//                   4   char catalogue[14]
//                   18  u16  kind of disc
//                   20  u8   first track, 21 u8 last track (1 to 99)
//                   22  a row per track:
//                       0   char isrc[12]
//                       12  u16  sector size
//                       14  u8   mode (below)
//                       15  u8   [3]
//                       18  index0, index1, end: u64 each (DAOX), u32 each (DAOI): the
//                           offsets in the image of the track's pregap, of the track proper,
//                           and of the byte after its last sector
//   CUEX / CUES   the disc's cue points, 8 bytes each:
//                   0 u8 control, 1 u8 track (BCD; AAh the lead-out), 2 u8 index (BCD), 3 u8 0,
//                   4 the point's disc address: i32 (CUEX), or u32 counted from 00:00:00
//                     (CUES: sector 150, at 00:02:00, is the disc's sector 0)
//   ETN2 / ETNF   the tracks of a session written one at a time, a row per track:
//                   offset u64, length u64 (ETN2) or u32, u32 (ETNF): the track's bytes in the
//                   image; then u32 mode, u32 disc address of its start, and u64 (ETN2) or
//                   u32 passed over: 32 bytes a row (ETN2), 20 (ETNF)
//   END!          the end of the chain
//
// The modes and the sectors they make (bytes each, the user data that many bytes in):
//   00h mode 1, 2048       02h mode 2 form 1, 2048     03h mode 2, 2336, 8 in
//   05h mode 1, 2352, 16   06h mode 2, 2352, 24        07h audio, 2352
//   11h mode 1, 2448, 16   0Fh mode 2, 2448, 24        10h audio, 2448 (96 of subcode after each)
//
// The tracks of a session lie on the disc one after another as they lie in the image, each its
// pregap first, the first track of the first session at sector 0 (its INDEX 1). The first track
// of a later session lies at its cue point's address (INDEX 1), and a track written on its own
// where its row says. An audio track's pregap is its own; a data track's user data begins at
// its INDEX 1.
#include "platform/nrg_image.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/image_tracks.h"
#include "platform/named_file.h"

namespace qf::platform {

namespace fs = std::filesystem;

namespace {

constexpr int MOST_CHUNKS = 4096;
constexpr std::uint32_t LARGEST_READ_CHUNK = 64 * 1024;
constexpr std::size_t DAO_HEAD = 22;
constexpr std::uint8_t LEAD_OUT = 0xAA;
constexpr std::int64_t LEAD_IN = 150;

std::uint32_t be(const std::uint8_t* b, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | b[i];
  return v;
}
std::uint64_t be64(const std::uint8_t* b) { return std::uint64_t{be(b, 4)} << 32 | be(b + 4, 4); }

std::optional<int> from_bcd(std::uint8_t b) {
  if ((b >> 4) > 9 || (b & 0x0F) > 9) return std::nullopt;
  return (b >> 4) * 10 + (b & 0x0F);
}

struct Mode {
  std::uint8_t code;
  std::uint32_t sector_size;
  std::uint32_t skip;
  bool audio;
};
constexpr Mode MODES[] = {
    {0x00, 2048, 0, false},  {0x02, 2048, 0, false},  {0x03, 2336, 8, false},
    {0x05, 2352, 16, false}, {0x06, 2352, 24, false}, {0x07, 2352, 0, true},
    {0x11, 2448, 16, false}, {0x0F, 2448, 24, false}, {0x10, 2448, 0, true},
};
const Mode* mode_of(std::uint32_t code) {
  for (const Mode& m : MODES)
    if (m.code == code) return &m;
  return nullptr;
}

std::string hex(std::uint32_t v) {
  static const char DIGITS[] = "0123456789ABCDEF";
  std::string s;
  do {
    s.insert(s.begin(), DIGITS[v & 0xF]);
    v >>= 4;
  } while (v != 0);
  if (s.size() < 2) s.insert(s.begin(), '0');
  return s + "h";
}

class Reader {
 public:
  Reader(ByteSource& file, std::string& error) : file_(file), error_(error), name_(file.name()) {}

  std::optional<NrgImage> read() {
    std::uint64_t first = 0;
    const std::uint64_t size = file_.size();
    std::uint8_t tail[12];
    if (size >= 12 && file_.read(size - 12, 12, reinterpret_cast<char*>(tail)) && std::memcmp(tail, "NER5", 4) == 0) {
      image_.version = 2;
      first = be64(tail + 4);
      chain_end_ = size - 12;
    } else if (size >= 8 && file_.read(size - 8, 8, reinterpret_cast<char*>(tail + 4)) && std::memcmp(tail + 4, "NERO", 4) == 0) {
      image_.version = 1;
      first = be(tail + 8, 4);
      chain_end_ = size - 8;
    } else {
      return fail(name_ + " has no Nero footer at its end");
    }
    if (first >= chain_end_) return fail(name_ + ": its table of chunks begins past its end");
    chain_start_ = first;
    if (!walk(first)) return std::nullopt;
    if (image_.tracks.empty()) return fail(name_ + " names no track");
    if (!place()) return std::nullopt;
    return std::move(image_);
  }

 private:
  std::nullopt_t fail(std::string why) {
    error_ = std::move(why);
    return std::nullopt;
  }
  bool refuse(const std::string& why) {
    error_ = name_ + ": " + why;
    return false;
  }

  bool walk(std::uint64_t at) {
    for (int chunks = 0;; ++chunks) {
      if (at == chain_end_) return true;  // the chain may end at the footer without END!
      if (chunks == MOST_CHUNKS) return refuse("its chain of chunks holds more than 4096 chunks");
      std::uint8_t head[8];
      if (at > chain_end_ || chain_end_ - at < 8 || !file_.read(at, 8, reinterpret_cast<char*>(head)))
        return refuse("its chain of chunks runs past its end");
      const std::string id(reinterpret_cast<const char*>(head), 4);
      const std::uint32_t size = be(head + 4, 4);
      if (size > chain_end_ - at - 8) return refuse("its chunk " + printable(id) + " runs past its end");
      if (id == "END!") return true;
      const bool v2 = image_.version == 2;
      if (id == (v2 ? "DAOX" : "DAOI") || id == (v2 ? "CUEX" : "CUES") || id == (v2 ? "ETN2" : "ETNF")) {
        if (size > LARGEST_READ_CHUNK) return refuse("its chunk " + id + " is larger than any table of tracks");
        std::vector<std::uint8_t> data(size);
        if (!file_.read(at + 8, size, reinterpret_cast<char*>(data.data()))) return refuse("its chunk " + id + " cannot be read");
        const bool ok = id[0] == 'D' ? take_dao(data) : id[0] == 'C' ? take_cues(data) : take_tao(data);
        if (!ok) return false;
      }
      at += 8 + std::uint64_t{size};
    }
  }

  static std::string printable(const std::string& id) {
    std::string s;
    for (char c : id) s += c >= ' ' && c <= '~' ? c : '?';
    return s;
  }

  bool add_track(NrgTrack t) {
    if (image_.tracks.size() == LAST_DISC_TRACK) return refuse("it holds more than 99 tracks");
    const Mode* mode = mode_of(t.mode);
    if (mode == nullptr) return refuse("track " + std::to_string(t.number) + " is of mode " + hex(t.mode) + ", which is not read");
    if (t.sector_size == 0) t.sector_size = mode->sector_size;
    if (t.sector_size != mode->sector_size)
      return refuse("track " + std::to_string(t.number) + " has sectors of " + std::to_string(t.sector_size) +
                    " bytes, which its mode " + hex(t.mode) + " does not");
    if (!(t.index0 <= t.index1 && t.index1 <= t.end))
      return refuse("track " + std::to_string(t.number) + " ends before it begins");
    if (t.end > chain_start_) return refuse("track " + std::to_string(t.number) + " runs into the table of chunks");
    if ((t.index1 - t.index0) % t.sector_size != 0 || (t.end - t.index1) % t.sector_size != 0)
      return refuse("track " + std::to_string(t.number) + " is not a whole number of sectors");
    if (!image_.tracks.empty() && t.number <= image_.tracks.back().number)
      return refuse("track " + std::to_string(t.number) + " comes after track " + std::to_string(image_.tracks.back().number));
    image_.tracks.push_back(t);
    return true;
  }

  bool take_dao(const std::vector<std::uint8_t>& d) {
    const std::size_t row = image_.version == 2 ? 42 : 30;
    if (d.size() < DAO_HEAD) return refuse("its table of tracks is cut short");
    const int first = d[20], last = d[21];
    if (first < 1 || last > LAST_DISC_TRACK || last < first)
      return refuse("its table of tracks runs from track " + std::to_string(first) + " to " + std::to_string(last));
    const std::size_t count = static_cast<std::size_t>(last - first + 1);
    if ((d.size() - DAO_HEAD) / row < count) return refuse("its table of tracks is cut short");
    ++session_;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t* r = d.data() + DAO_HEAD + i * row;
      NrgTrack t;
      t.number = first + static_cast<int>(i);
      t.session = session_;
      t.sector_size = be(r + 12, 2);
      t.mode = r[14];
      if (t.sector_size == 0) return refuse("track " + std::to_string(t.number) + " has sectors of 0 bytes");
      if (image_.version == 2) {
        t.index0 = be64(r + 18);
        t.index1 = be64(r + 26);
        t.end = be64(r + 34);
      } else {
        t.index0 = be(r + 18, 4);
        t.index1 = be(r + 22, 4);
        t.end = be(r + 26, 4);
      }
      if (!add_track(t)) return false;
    }
    return true;
  }

  bool take_tao(const std::vector<std::uint8_t>& d) {
    const bool v2 = image_.version == 2;
    const std::size_t row = v2 ? 32 : 20;
    if (d.size() % row != 0) return refuse("its table of tracks written one at a time is cut short");
    ++session_;
    for (std::size_t i = 0; i < d.size() / row; ++i) {
      const std::uint8_t* r = d.data() + i * row;
      NrgTrack t;
      t.number = image_.tracks.empty() ? 1 : image_.tracks.back().number + 1;
      t.session = session_;
      const std::uint64_t offset = v2 ? be64(r) : be(r, 4), length = v2 ? be64(r + 8) : be(r + 4, 4);
      const std::uint8_t* rest = r + (v2 ? 16 : 8);
      const std::uint32_t mode = be(rest, 4);
      if (mode > 0xFF) return refuse("track " + std::to_string(t.number) + " is of mode " + hex(mode) + ", which is not read");
      t.mode = static_cast<std::uint8_t>(mode);
      t.start = static_cast<std::int32_t>(be(rest + 4, 4));
      if (length > chain_start_ || offset > chain_start_ - length)
        return refuse("track " + std::to_string(t.number) + " runs into the table of chunks");
      t.index0 = t.index1 = offset;
      t.end = offset + length;
      if (!add_track(t)) return false;
    }
    return true;
  }

  bool take_cues(const std::vector<std::uint8_t>& d) {
    if (d.size() % 8 != 0) return refuse("its cue points are cut short");
    for (std::size_t i = 0; i < d.size(); i += 8) {
      const std::uint8_t* c = d.data() + i;
      if (c[1] == LEAD_OUT) continue;
      const std::optional<int> track = from_bcd(c[1]), index = from_bcd(c[2]);
      if (!track || !index) return refuse("a cue point names track " + hex(c[1]) + ", index " + hex(c[2]));
      if (*index != 1 || *track == 0) continue;
      const std::int64_t at = image_.version == 2 ? std::int64_t{static_cast<std::int32_t>(be(c + 4, 4))}
                                                  : std::int64_t{be(c + 4, 4)} - LEAD_IN;
      if (!cue_starts_.emplace(*track, at).second)
        return refuse("the cue points give track " + std::to_string(*track) + " twice");
    }
    return true;
  }

  // Every track's disc address.
  bool place() {
    for (std::size_t i = 0; i < image_.tracks.size(); ++i) {
      NrgTrack& t = image_.tracks[i];
      if (t.start) continue;
      if (i == 0) {
        t.start = 0;
        continue;
      }
      const NrgTrack& b = image_.tracks[i - 1];
      if (const auto c = cue_starts_.find(t.number); c != cue_starts_.end() && t.session != b.session) {
        t.start = c->second;
        continue;
      }
      t.start = *b.start + static_cast<std::int64_t>((b.end - b.index1) / b.sector_size) +
                static_cast<std::int64_t>((t.index1 - t.index0) / t.sector_size);
    }
    return true;
  }

  ByteSource& file_;
  std::string& error_;
  std::string name_;
  NrgImage image_;
  std::uint64_t chain_start_ = 0, chain_end_ = 0;
  int session_ = 0;
  std::map<int, std::int64_t> cue_starts_;
};

}  // namespace

std::optional<NrgImage> read_nrg(ByteSource& file, std::string& error) { return Reader(file, error).read(); }

bool recognises_nrg(ByteSource& file) {
  const std::uint64_t size = file.size();
  char tail[12];
  return (size >= 12 && file.read(size - 12, 12, tail) && std::memcmp(tail, "NER5", 4) == 0) ||
         (size >= 8 && file.read(size - 8, 8, tail) && std::memcmp(tail, "NERO", 4) == 0);
}

std::optional<TrackLayout> lay_out_nrg(const fs::path& nrg, std::string& error) {
  const std::string name = nrg.filename().string();
  const std::shared_ptr<ImageFile> file = open_regular_file(nrg, name, error);
  if (!file) return std::nullopt;
  const std::optional<NrgImage> image = read_nrg(*file, error);
  if (!image) return std::nullopt;
  std::vector<ImageRun> runs;
  for (const NrgTrack& t : image->tracks) {
    const Mode& mode = *mode_of(t.mode);
    const auto pregap = static_cast<std::int64_t>((t.index1 - t.index0) / t.sector_size);
    const auto sectors = static_cast<std::int64_t>((t.end - t.index1) / t.sector_size);
    if (*t.start < -LAST_DISC_SECTOR || *t.start > LAST_DISC_SECTOR) {
      error = name + ": its tracks run past the end of any disc";
      return std::nullopt;
    }
    ImageRun run;
    run.track = t.number;
    run.piece.first = mode.audio ? *t.start - pregap : *t.start;
    run.piece.count = mode.audio ? pregap + sectors : sectors;
    run.piece.file = file;
    run.piece.offset = mode.audio ? t.index0 : t.index1;
    run.piece.stride = t.sector_size;
    run.piece.skip = mode.skip;
    run.piece.audio = mode.audio;
    run.piece.name = name;
    runs.push_back(std::move(run));
  }
  return lay_image_runs(std::move(runs), name, error);
}

}  // namespace qf::platform
