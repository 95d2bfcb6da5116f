#pragma once
// The runs of sectors of an image whose table of contents places every track itself (CloneCD,
// cdrdao, Nero, Alcohol), checked and laid on the disc the one way: each kind's reader turns its
// table into runs, and these checks hold for all of them whatever the table claims.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/track_layout.h"

namespace qf::platform {

// A disc address past this is taken for a damaged table: no disc is that long.
inline constexpr std::int64_t LAST_DISC_SECTOR = 0x7fffffff;
// The most tracks a disc holds.
inline constexpr int LAST_DISC_TRACK = 99;

struct ImageRun {
  int track = 0;  // the track the run belongs to, for the messages
  TrackPiece piece;
};

// Lays the runs on the disc; nothing, with the reason, when they cannot be laid:
// - every run's sectors hold what its kind needs (a frame of audio, or the 2048 bytes of user
//   data `skip` bytes in), and a file's runs start within it;
// - the runs follow one another on the disc without overlapping, and no disc is that long;
// - a run that goes past its file's end keeps the whole sectors the file holds (the sectors
//   after them cannot be read, and a read of them fails);
// - sectors before sector 0 cannot be addressed and are left out.
// `image` is what the messages call the image ("disc.ccd").
std::optional<TrackLayout> lay_image_runs(std::vector<ImageRun> runs, const std::string& image, std::string& error);

// The whole text of an image's table of contents at `path` (a regular file of at most `largest`
// bytes); nothing, with the reason, when it cannot be read or is larger ("disc.toc is too large
// to be a cdrdao table of contents" for the `kind` "a cdrdao table of contents").
std::optional<std::string> read_table_text(const std::filesystem::path& path, std::size_t largest, const std::string& kind,
                                           std::string& error);

// The bytes `count` sectors of `stride` bytes take, or nothing when no file is that large.
std::optional<std::uint64_t> sector_bytes(std::int64_t count, std::uint32_t stride);

}  // namespace qf::platform
