#pragma once
// A cue sheet's text: the BIN files it names and the tracks laid in them. The grammar is the
// program's own and checks everything before it is used: track numbers 1-99 and rising, each
// file's tracks and INDEX times in order, the sector layouts the program reads, and times within
// a disc's length. What it refuses is said in the user's terms ("disc.cue: track 3 comes before
// track 2").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qf::platform {

enum class CueMode { audio, mode1_2048, mode1_2352, mode2_2336, mode2_2352 };

// Bytes a sector of the mode takes in its BIN file, and where its 2048 bytes of user data begin
// (after the sync and header of a raw sector, and the subheader of a mode 2 form 1 one, which a
// 2336-byte sector begins with).
std::uint32_t cue_sector_bytes(CueMode mode);
std::uint32_t cue_user_data_offset(CueMode mode);

struct CueTrack {
  int number = 0;
  CueMode mode = CueMode::audio;
  std::size_t file = 0;                 // into CueSheet::files
  std::uint32_t pregap = 0;             // PREGAP: sectors before the track that no file holds
  std::uint32_t postgap = 0;            // POSTGAP: the same after it
  std::optional<std::uint32_t> index0;  // INDEX 00, in sectors from the file's start
  std::uint32_t index1 = 0;             // INDEX 01
};

struct CueSheet {
  std::vector<std::string> files;  // as the FILE lines write them
  std::vector<CueTrack> tracks;    // in disc order
};

// A sheet larger than this is no cue sheet (one of 99 tracks takes a few KB).
inline constexpr std::size_t LARGEST_CUE_SHEET = 256 * 1024;

// Whether the start of a file reads as a cue sheet: text with a FILE line and a TRACK line.
bool looks_like_cue_sheet(std::string_view head);

// Parses a sheet's text; `sheet` is what the user calls it in a message ("disc.cue").
// Nothing, with the reason, for a sheet the program cannot read.
std::optional<CueSheet> parse_cue_sheet(std::string_view text, std::string_view sheet, std::string& error);

}  // namespace qf::platform
