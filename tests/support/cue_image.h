#pragma once
// Cue sheets made by hand for disc tests, beside the ones the disc builder writes.
#include <cstdint>
#include <filesystem>

namespace qf::test {

// Writes `cue` and its BIN file (same name, ".bin"): track 1 `audio_sectors` of silence, track 2
// the data sectors of `iso` as it is, so that the volume's extents count from the track's start
// (a plain image laid into a later track).
void write_cue_with_image_in_track_2(const std::filesystem::path& iso, std::uint32_t audio_sectors,
                                     const std::filesystem::path& cue);

// The first sector of a track of a cue sheet (its INDEX 01), or 0 when the sheet has no such track.
std::uint32_t cue_track_start(const std::filesystem::path& cue, int track);

}  // namespace qf::test
