#pragma once
// The tracks of a CD in a CHD, from its metadata. Numbers are big-endian.
//
// The metadata is a chain of entries from the header's metadata offset on, each:
//   +0   4  tag ('CHT2')
//   +4   1  flags
//   +5   3  length of the data
//   +8   8  file offset of the next entry (0: the last)
//   +16     the data
// A CD's tracks are one entry each, in track order, as text ending in a NUL byte:
//   CHT2  "TRACK:1 TYPE:MODE1_RAW SUBTYPE:NONE FRAMES:9458 PREGAP:0 PGTYPE:MODE1 PGSUB:NONE
//          POSTGAP:0"
//   CHTR  "TRACK:1 TYPE:MODE1_RAW SUBTYPE:NONE FRAMES:9458" (older, without gaps)
// or, older still, one binary entry for the disc:
//   CHCD  the number of tracks (4 bytes), then for each of 99 tracks six 4-byte numbers: type
//         (0 MODE1 ... 7 AUDIO, as below), subcode kind, sector bytes, subcode bytes, frames,
//         frames of padding after it
// TYPE is MODE1 (2048 bytes a frame), MODE1_RAW (2352), MODE2 (2336), MODE2_FORM1 (2048),
// MODE2_FORM2 (2324), MODE2_FORM_MIX (2336), MODE2_RAW (2352) or AUDIO (2352, the samples
// big-endian). A PGTYPE that begins with V says that the pregap's frames are in the CHD, at
// the start of the track's FRAMES; without it the pregap is silence that no frame holds. In
// the CHD each track is followed by frames of padding to a multiple of 4 frames.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_source.h"

namespace qf::platform {

enum class ChdTrackType { mode1, mode1_raw, mode2, mode2_form1, mode2_form2, mode2_form_mix, mode2_raw, audio };

struct ChdTrack {
  int number = 0;
  ChdTrackType type = ChdTrackType::mode1;
  std::uint32_t frames = 0;  // held in the CHD, the pregap's among them when `pregap_held`
  std::uint32_t pregap = 0;
  bool pregap_held = false;
  std::uint32_t postgap = 0;
  std::uint32_t padding = 0;  // frames after the track in the CHD
};

// The tracks of the CD whose metadata begins at `offset` of `file`; nothing, with the reason,
// when it has none or they cannot be read. `name` is what the messages call the file.
std::optional<std::vector<ChdTrack>> read_chd_tracks(ByteSource& file, std::uint64_t offset, const std::string& name,
                                                     std::string& error);

// One track's text entry (CHT2, or CHTR when `with_gaps` is false); nothing for text that is
// no track.
std::optional<ChdTrack> parse_chd_track(std::string_view text, bool with_gaps);

}  // namespace qf::platform
