// An Alcohol media descriptor, NAME.mds. Its numbers are little-endian; every offset counts
// from the descriptor's first byte.
//
//   the head, 88 bytes:
//     0   char signature[16] "MEDIA DESCRIPTOR"
//     16  u8 version[2]      1.x (another major version is not read)
//     18  u16 medium         20 u16 sessions (1 to 99)
//     80  u32 offset of the sessions' blocks
//   a session's block, 24 bytes (as many as there are sessions, one after another):
//     0   i32 first sector (its lead-in's end)   4 i32 its lead-out's disc address
//     8   u16 number   10 u8 entries (its blocks of points, tracks among them)   11 u8
//     12  u16 first track   14 u16 last track   16 u32   20 u32 offset of its entries
//   an entry, 80 bytes (one after another):
//     0   u8 mode: its low three bits 1 audio, 2 mode 1, 3 mode 2, 4 mode 2 form 1
//         (5, mode 2 form 2, and 0 are not read)
//     1   u8 subcode (8: 96 bytes of it after each sector)   2 u8 ADR and control
//     3   u8 track number (0)   4 u8 point: 1 to 99 a track, the others (A0h...) no track
//     5-11 times of the point, passed over
//     12  u32 offset of the track's extra block (0: none)
//     16  u16 sector size: 2048 (the user data), 2336 (a mode 2 sector after its header,
//         the user data 8 bytes in), 2352 (whole: the user data 16 bytes in for mode 1, 24
//         for mode 2), 2448 (whole, and its subcode)
//     36  u32 disc address of the track's INDEX 1
//     40  u64 offset of that sector in the file
//     48  u32 files (1: another number is not read)   52 u32 offset of the file's footer
//   an extra block, 8 bytes: u32 pregap (sectors before INDEX 1), u32 length (sectors from
//     INDEX 1 on; 0 when not given)
//   a footer, 16 bytes: u32 offset of the file's name, u32 1 when the name is UTF-16, else 0
//   a name: NUL-ended, at most 1024 characters; "*.mdf" is the descriptor's own name with
//     .mdf (the "*" is the descriptor's name without its extension)
//
// A track without a length runs to the next track's pregap, or to its session's lead-out. An
// audio track's pregap is its own where the file holds it (the sectors before its INDEX 1, up to
// the track before it); a data track's user data begins at its INDEX 1.
#include "platform/mds_image.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "format/little_endian.h"
#include "format/utf8.h"
#include "platform/image_tracks.h"
#include "platform/named_file.h"

namespace qf::platform {

namespace fs = std::filesystem;

namespace {

constexpr char SIGNATURE[] = "MEDIA DESCRIPTOR";
constexpr std::size_t HEAD = 88, SESSION = 24, ENTRY = 80, EXTRA = 8, FOOTER = 16;
constexpr std::size_t LONGEST_NAME = 1024;

// The sectors' kind from an entry's mode; 0 for none read.
enum Kind { none = 0, audio = 1, mode1 = 2, mode2 = 3, mode2_form1 = 4 };
Kind kind_of(std::uint8_t mode) {
  const int k = mode & 0x07;
  return k >= audio && k <= mode2_form1 ? static_cast<Kind>(k) : none;
}

class Reader {
 public:
  Reader(ByteSource& file, const fs::path& mds, std::string& error)
      : file_(file), mds_(mds), error_(error), name_(mds.filename().string()) {}

  std::optional<MdsDisc> read() {
    std::uint8_t head[HEAD];
    if (file_.size() < HEAD) return fail(name_ + " is too short to be a media descriptor");
    if (!bytes(0, HEAD, head, "its head")) return std::nullopt;
    if (std::memcmp(head, SIGNATURE, 16) != 0) return fail(name_ + " is not a media descriptor");
    if (head[16] != 1)
      return fail(name_ + " is a media descriptor of version " + std::to_string(head[16]) + "." +
                  std::to_string(head[17]) + ", which is not read");
    const unsigned sessions = le16(head + 20);
    if (sessions < 1 || sessions > LAST_DISC_TRACK)
      return fail(name_ + ": it holds " + std::to_string(sessions) + " sessions, not 1 to 99");
    const std::uint32_t sessions_at = le32(head + 80);
    for (unsigned s = 0; s < sessions; ++s) {
      std::uint8_t block[SESSION];
      if (!bytes(std::uint64_t{sessions_at} + s * SESSION, SESSION, block, "the blocks of its sessions")) return std::nullopt;
      if (!take_session(block, static_cast<int>(s) + 1)) return std::nullopt;
    }
    if (disc_.tracks.empty()) return fail(name_ + " names no track");
    return std::move(disc_);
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
  // `n` bytes from `at` on; when the descriptor ends before them, "disc.mds ends before WHAT".
  bool bytes(std::uint64_t at, std::size_t n, std::uint8_t* into, const std::string& what) {
    if (at > file_.size() || file_.size() - at < n || !file_.read(at, n, reinterpret_cast<char*>(into)))
      return ends_before(what);
    return true;
  }
  bool ends_before(const std::string& what) {
    error_ = name_ + " ends before " + what;
    return false;
  }

  bool take_session(const std::uint8_t* block, int session) {
    disc_.session_ends.push_back(static_cast<std::int32_t>(le32(block + 4)));
    const unsigned entries = block[10];
    const std::uint32_t entries_at = le32(block + 20);
    for (unsigned e = 0; e < entries; ++e) {
      std::uint8_t entry[ENTRY];
      if (!bytes(std::uint64_t{entries_at} + e * ENTRY, ENTRY, entry, "the entries of session " + std::to_string(session)))
        return false;
      const int point = entry[4];
      if (point < 1 || point > LAST_DISC_TRACK) continue;
      if (!take_track(entry, point, session)) return false;
    }
    return true;
  }

  bool take_track(const std::uint8_t* e, int point, int session) {
    const std::string track = "track " + std::to_string(point);
    MdsTrack t;
    t.number = point;
    t.session = session;
    t.mode = e[0];
    t.sector_size = le16(e + 16);
    t.start = static_cast<std::int32_t>(le32(e + 36));
    t.offset = le64(e + 40);
    const Kind kind = kind_of(t.mode);
    if (kind == none) return refuse(track + " is of a kind (mode " + std::to_string(t.mode) + ") that is not read");
    const bool sizes_fit = kind == audio ? t.sector_size == 2352 || t.sector_size == 2448
                                         : t.sector_size == 2048 || t.sector_size == 2336 || t.sector_size == 2352 ||
                                               t.sector_size == 2448;
    if (!sizes_fit) return refuse(track + " has sectors of " + std::to_string(t.sector_size) + " bytes, which are not read");
    if (const std::uint32_t files = le32(e + 48); files != 1)
      return refuse(track + " lies in " + std::to_string(files) + " files; one file a track is read");
    if (const std::uint32_t extra_at = le32(e + 12); extra_at != 0) {
      std::uint8_t extra[EXTRA];
      if (!bytes(extra_at, EXTRA, extra, "the extra block of " + track)) return false;
      t.pregap = le32(extra);
      if (t.pregap > LAST_DISC_SECTOR) return refuse(track + " has a pregap longer than any disc");
      if (const std::uint32_t length = le32(extra + 4); length != 0) t.length = length;
    }
    if (!file_name(le32(e + 52), track, t.file)) return false;
    if (!disc_.tracks.empty()) {
      const MdsTrack& before = disc_.tracks.back();
      if (t.number <= before.number)
        return refuse(track + " comes after track " + std::to_string(before.number));
    }
    disc_.tracks.push_back(std::move(t));
    return true;
  }

  bool file_name(std::uint32_t footer_at, const std::string& track, std::string& out) {
    if (const auto known = names_.find(footer_at); known != names_.end()) {
      out = known->second;
      return true;
    }
    std::uint8_t footer[FOOTER];
    if (!bytes(footer_at, FOOTER, footer, "the file name of " + track)) return false;
    const std::uint32_t at = le32(footer);
    const bool wide = le32(footer + 4) != 0;
    // The name and its NUL, in one read of at most the longest name.
    const std::size_t unit = wide ? 2 : 1;
    if (at >= file_.size()) return ends_before("the file name of " + track);
    std::vector<std::uint8_t> text(static_cast<std::size_t>(std::min<std::uint64_t>(file_.size() - at, (LONGEST_NAME + 1) * unit)));
    if (!bytes(at, text.size(), text.data(), "the file name of " + track)) return false;
    std::string name;
    for (std::size_t i = 0;; i += unit) {
      if (i + unit > text.size())
        return text.size() > LONGEST_NAME * unit ? refuse("the file name of " + track + " is longer than any name")
                                                 : ends_before("the end of the file name of " + track);
      const std::uint32_t code = wide ? le16(&text[i]) : text[i];
      if (code == 0) break;
      if (wide && code >= 0xD800 && code < 0xE000) return refuse("the file name of " + track + " is no UTF-16 text");
      if (wide) append_utf8(name, code);
      else name += static_cast<char>(code);
    }
    if (name.empty()) return refuse(track + " names no file");
    // "*.mdf": the descriptor's own name.
    if (name[0] == '*') name = mds_.stem().string() + name.substr(1);
    names_.emplace(footer_at, name);
    out = name;
    return true;
  }

  ByteSource& file_;
  const fs::path& mds_;
  std::string& error_;
  std::string name_;
  MdsDisc disc_;
  std::map<std::uint32_t, std::string> names_;  // by footer
};

}  // namespace

std::optional<MdsDisc> read_mds(ByteSource& file, const fs::path& mds, std::string& error) {
  return Reader(file, mds, error).read();
}

bool recognises_mds(ByteSource& file) {
  char head[16];
  return file.size() >= sizeof head && file.read(0, sizeof head, head) && std::memcmp(head, SIGNATURE, 16) == 0;
}

std::optional<TrackLayout> lay_out_mds(const fs::path& mds, std::string& error) {
  const std::string name = mds.filename().string();
  const std::shared_ptr<ImageFile> descriptor = open_regular_file(mds, name, error);
  if (!descriptor) return std::nullopt;
  const std::optional<MdsDisc> disc = read_mds(*descriptor, mds, error);
  if (!disc) return std::nullopt;

  std::map<std::string, std::shared_ptr<ImageFile>> files;
  std::vector<ImageRun> runs;
  std::optional<std::int64_t> end_before;  // where the track before ends on the disc
  const auto& tracks = disc->tracks;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const MdsTrack& t = tracks[i];
    std::shared_ptr<ImageFile>& file = files[t.file];
    if (!file) file = open_named_file(mds, t.file, error);
    if (!file) return std::nullopt;
    const Kind kind = kind_of(t.mode);
    std::int64_t sectors = 0;
    if (t.length) {
      sectors = *t.length;
    } else if (i + 1 < tracks.size() && tracks[i + 1].session == t.session) {
      sectors = tracks[i + 1].start - tracks[i + 1].pregap - t.start;
    } else {
      sectors = disc->session_ends[static_cast<std::size_t>(t.session - 1)] - t.start;
    }
    if (sectors < 0) {
      error = name + ": track " + std::to_string(t.number) + " ends before it begins";
      return std::nullopt;
    }
    // The pregap the file holds before the track, up to the track before it.
    std::int64_t pregap = 0;
    if (kind == audio) {
      pregap = std::min<std::int64_t>(t.pregap, static_cast<std::int64_t>(t.offset / t.sector_size));
      if (end_before) pregap = std::min(pregap, std::max<std::int64_t>(0, t.start - *end_before));
    }
    ImageRun run;
    run.track = t.number;
    run.piece.first = t.start - pregap;
    run.piece.count = sectors + pregap;
    run.piece.file = file;
    run.piece.offset = t.offset - static_cast<std::uint64_t>(pregap) * t.sector_size;
    run.piece.stride = t.sector_size;
    run.piece.skip = kind == audio || t.sector_size == 2048 ? 0
                     : t.sector_size == 2336               ? 8
                     : kind == mode1                       ? 16
                                                           : 24;
    run.piece.audio = kind == audio;
    run.piece.name = file->name();
    end_before = t.start + sectors;
    runs.push_back(std::move(run));
  }
  return lay_image_runs(std::move(runs), name, error);
}

}  // namespace qf::platform
