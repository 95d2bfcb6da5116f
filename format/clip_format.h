#pragma once
// Audio clips: passages of the disc's audio track, named by where they lie on it.
//     clip      := MM SS T DDD "." extension       ("01023005.aud": 12 characters)
// MM minutes, SS seconds and T tenths of a second of the disc where the clip starts, DDD its
// length in seconds; the third letter of the extension gives the kind: "D" plays once
// ("aud"), "R" repeats ("aur"). The program takes a name whose eight fields are digits and
// which holds a ".", whatever else it holds; the builder writes only names of 12 characters
// whose seconds are below 60 and whose extension is "aud" or "aur" (either case), and names
// the WAV files of its audio folder by their clips ("01023005.wav").
//
// The audio track is CD audio: sectors of 2352 bytes, 588 stereo frames of 16-bit
// little-endian samples (left, then right), 75 sectors a second. Sector 0 lies at 00:02:00 of
// the disc, so a clip's first sector is the whole part of its start in tenths of a second
// times 75 / 10, less 150; a clip named before 00:02.0 starts at sector 0.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "format/little_endian.h"

namespace qf {

inline constexpr std::uint32_t CD_AUDIO_SECTOR = 2352;
inline constexpr int CD_SECTORS_PER_SECOND = 75;
inline constexpr int CD_LEAD_IN_SECTORS = 150;
inline constexpr long CD_FRAMES_PER_SECTOR = 588;
inline constexpr std::size_t CLIP_NAME_SIZE = 12;

// The fields of a clip's name.
struct ClipName {
  int minutes = 0;
  int seconds = 0;
  int tenths = 0;
  int length = 0;   // seconds
  char kind = ' ';  // 'D', 'R' or another character (upper case); ' ' without one
};
// The fields of a name whose first eight characters are digits and which holds a ".".
std::optional<ClipName> decode_clip_name(std::string_view name);
// The sector a clip starts at, counted from sector 0: negative for a clip named before it.
long clip_start_sector(const ClipName& clip);
// A name as the builder writes it: 12 characters, seconds below 60, "aud" or "aur".
bool is_clip_name(std::string_view name);

struct ClipSpan {
  std::uint32_t first_sector = 0;  // HSG: sector 0 is at 00:02:00 of the disc
  std::uint32_t count = 0;         // sectors
  int seconds = 0;
  char kind = ' ';                 // 'D', 'R' or another character (upper case)
};
// The span of a clip name, or none for a name whose fields are not digits or that has no dot.
std::optional<ClipSpan> clip_span(std::string_view name);

// A sample of the audio track.
inline std::int16_t cd_audio_sample(const std::uint8_t* bytes) { return static_cast<std::int16_t>(le16(bytes)); }

}  // namespace qf
