#pragma once
// A CD in a CHD file ("compressed hunks of data", version 5), as chdman createcd writes one.
// Numbers are big-endian. The header:
//   +0    8  "MComprHD"
//   +8    4  header bytes: 124
//   +12   4  version: 5
//   +16  16  the four codecs the hunks may be packed with, a four-character tag each ('cdlz',
//            'cdzl', 'cdfl', ...; 0 for none): chd_hunks.h
//   +32   8  logical bytes: the size of the expanded image
//   +40   8  file offset of the hunk map: chd_hunk_map.h
//   +48   8  file offset of the first metadata entry (the tracks): chd_tracks.h
//   +56   4  hunk bytes: the expanded image is kept in hunks of this many bytes
//   +60   4  unit bytes: 2448 for a CD, a frame (2352 bytes of sector, 96 of subcode)
//   +64  20  SHA-1 of the expanded image
//   +84  20  SHA-1 of the expanded image and the metadata
//   +104 20  SHA-1 of the parent CHD, whose hunks this one may take; zeros without a parent
//
// The expanded image of a CD is its tracks' frames one after another, each track followed by
// padding to a multiple of 4 frames. A data track's frames hold its sectors as the track's type
// has them (2048 bytes of user data for MODE1 and MODE2_FORM1, raw sectors for MODE1_RAW and
// MODE2_RAW, sectors from the subheader on for MODE2 and MODE2_FORM_MIX); an audio track's hold
// its samples big-endian, where a BIN file holds them little-endian.
//
// The disc is laid out with the padding left out and the gaps that no frame holds put in, so
// that its sectors have the addresses of the cue sheet it was made from: sector 0 is the first
// track's INDEX 01.
//
// The expanded image is read by byte ranges, a hunk at a time: a hunk is read from the file and
// expanded the first time it is needed and kept in a cache of a few hunks, the least recently
// used going first. A CHD whose hunks come from a parent CHD is refused.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/byte_source.h"
#include "platform/chd_codecs.h"
#include "platform/track_layout.h"

namespace qf::platform {

// Hunks kept expanded by each open CHD.
inline constexpr std::size_t CHD_CACHED_HUNKS = 4;
// The largest hunk read: chdman makes hunks of 8 frames (19584 bytes) unless told otherwise.
inline constexpr std::uint32_t CHD_LARGEST_HUNK = 1u << 20;

// Whether the file begins as a CHD does.
bool is_chd_image(ByteSource& file);

// The disc a CHD holds laid out as its tracks; nothing, with the reason, when it cannot be read.
// `codecs` is asked for the decompressors when the hunks are packed.
std::optional<TrackLayout> lay_out_chd(std::shared_ptr<ByteSource> file, const ChdCodecsLoader& codecs,
                                       std::string& error);
// The same of the CHD file at `path`.
std::optional<TrackLayout> lay_out_chd_file(const std::filesystem::path& path, const ChdCodecsLoader& codecs,
                                            std::string& error);

}  // namespace qf::platform
