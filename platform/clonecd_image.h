#pragma once
// A CloneCD image: its table of contents (NAME.ccd, a text of [sections] and KEY=VALUE lines)
// beside the disc's raw 2352-byte sectors (NAME.img). The subcode beside them (NAME.sub) is not
// needed to read the disc, and is never opened. The grammar is at the top of clonecd_image.cpp.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_source.h"
#include "platform/track_layout.h"

namespace qf::platform {

struct CloneCdTrack {
  int number = 0;
  int session = 1;
  int mode = 0;                         // 0 audio, 1 or 2 data
  std::int64_t start = 0;               // its INDEX 1, a disc address
  std::optional<std::int64_t> index0;   // its INDEX 0, when the table gives one
};

struct CloneCdToc {
  std::vector<CloneCdTrack> tracks;  // in the order of their numbers
  // The lead-out of each session that gives one, as (session, disc address), by session.
  std::vector<std::pair<int, std::int64_t>> lead_outs;
};

// A table larger than this is none (one of 99 tracks with its CD-TEXT takes some 30 KB).
inline constexpr std::size_t LARGEST_CLONECD_TOC = 1024 * 1024;

// Parses a table's text; `name` is what the user calls it ("disc.ccd"). Nothing, with the
// reason, for a table the program cannot read.
std::optional<CloneCdToc> parse_clonecd_toc(std::string_view text, std::string_view name, std::string& error);

// Whether a file begins as a CloneCD table does ("[CloneCD]").
bool recognises_clonecd(ByteSource& file);

// The disc the table at `ccd` and the raw sectors beside it hold.
std::optional<TrackLayout> lay_out_clonecd(const std::filesystem::path& ccd, std::string& error);

}  // namespace qf::platform
