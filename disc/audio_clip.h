#pragma once
// Where an audio clip's name puts it on the disc's audio track. A clip is named MMSSTDDD.ext:
// minutes, seconds and tenths of a second where it starts on the disc, and its length in
// seconds; the third letter of the extension gives the kind (D plays once, R repeats).
#include <cstdint>
#include <optional>
#include <string_view>

namespace qf {

inline constexpr int SECTORS_PER_SECOND = 75;
inline constexpr int LEAD_IN_SECTORS = 150;

struct ClipSpan {
  std::uint32_t first_sector = 0;  // HSG: sector 0 is at 00:02:00 of the disc
  std::uint32_t count = 0;         // sectors
  int seconds = 0;
  char kind = ' ';                 // 'D', 'R' or another character (upper case)
};

// The span of a clip name, or none for a name whose fields are not digits or that has no dot.
std::optional<ClipSpan> clip_span(std::string_view name);

}  // namespace qf
