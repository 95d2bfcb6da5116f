#pragma once
// A cdrdao table of contents (NAME.toc): a text that gives each track's mode and the data
// files, and the stretches of them, that hold its sectors. The grammar is at the top of
// cdrdao_toc.cpp.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_source.h"
#include "platform/track_layout.h"

namespace qf::platform {

enum class TocMode { audio, mode1, mode1_raw, mode2_form1, mode2_form_mix, mode2_raw };

// The bytes a sector of the mode takes in a data file (without subcode), and where its 2048
// bytes of user data begin.
std::uint32_t toc_sector_bytes(TocMode mode);
std::uint32_t toc_user_data_offset(TocMode mode);

// A stretch of a track: sectors of a data file, or sectors no file holds (SILENCE, ZERO).
struct TocItem {
  std::string file;                     // "" for silence or zeros
  bool wave = false;                    // a WAVE file: the bytes counted from its samples on
  std::uint64_t offset = 0;             // the bytes of the file before the stretch
  std::optional<std::int64_t> sectors;  // nothing: up to the end of the file
};

struct TocTrack {
  int number = 0;
  TocMode mode = TocMode::audio;
  bool subcode = false;  // 96 bytes of subcode after every sector (RW, RW_RAW)
  std::vector<TocItem> items;
  // Where the track proper begins (its INDEX 1), after its pregap: a time into the track, or
  // the end of its first `start_items` items (START without a time); neither: its start.
  std::optional<std::int64_t> start_sectors;
  std::optional<std::size_t> start_items;
};

struct TocDisc {
  std::vector<TocTrack> tracks;
};

// A table larger than this is none (99 tracks with their CD-TEXT take some 50 KB).
inline constexpr std::size_t LARGEST_TOC = 1024 * 1024;

// Parses a table's text; `name` is what the user calls it ("disc.toc"). Nothing, with the
// reason, for a table the program cannot read.
std::optional<TocDisc> parse_cdrdao_toc(std::string_view text, std::string_view name, std::string& error);

// Whether a file begins as a cdrdao table of contents does: with its disc's kind (CD_DA,
// CD_ROM, CD_ROM_XA, CD_I) after any remarks.
bool recognises_cdrdao_toc(ByteSource& file);

// The disc the table at `toc` and its data files hold.
std::optional<TrackLayout> lay_out_cdrdao_toc(const std::filesystem::path& toc, std::string& error);

}  // namespace qf::platform
