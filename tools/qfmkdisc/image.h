// Disc images made from a built disc folder: an ISO 9660 image (.iso), or a cue sheet with one
// BIN file (.cue) that holds the data track and, when the source has an audio/ folder, an audio
// track with its WAV files laid at the places their names give.
//
// The BIN file is raw 2352-byte sectors: the data track in mode 1 (sync, header, the 2048 bytes,
// EDC and ECC, as a drive reads them) or mode 2 form 1, a two-second pregap of silence, then the
// audio track; or each track in a BIN file of its own.
// With the audio first, as on discs that play in an audio player, the audio track starts the
// disc and the data track follows a two-second pregap, its volume mastered at the sectors where
// it lies (as a later session's volume is).
// A WAV file of the audio folder is named by the clip that plays it, MMSSTDDD.wav: it starts at
// minute MM, second SS, tenth T of the disc (00:02:00 being sector 0), and the clip is DDD
// seconds long; WAV files must be 44.1 kHz 16-bit stereo, as a CD's audio is.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "tools/qfmkdisc/builder.h"

namespace qfmkdisc {

// Writes `iso` from the folder `disc` (Rock Ridge and Joliet names beside the ISO 9660 ones),
// its extents counted from `first_sector`: the sector of the disc where the volume will lie.
int write_iso_image(const std::filesystem::path& disc, const std::filesystem::path& iso, std::string& error,
                    std::uint32_t first_sector = 0);

enum class TrackOrder { data_first, audio_first };

// How the sheet lays the tracks in files: one BIN for the disc (same name as the cue, ".bin"),
// or one a track as disc dumps are kept ("NAME (Track 1).bin", "NAME (Track 2).bin", each
// track's pregap at the start of its file); and the data track's raw sectors in mode 1, or in
// mode 2 form 1 (a CD-ROM XA disc's: a subheader before the 2048 bytes).
struct CueLayout {
  TrackOrder order = TrackOrder::data_first;
  bool bin_per_track = false;
  bool mode2 = false;
};

// Writes `cue` and its BIN files beside it from the folder `disc` and the WAV files of
// `audio_folder` (none when it does not exist; the audio first needs some).
int write_cue_image(const std::filesystem::path& disc, const std::filesystem::path& audio_folder,
                    const std::filesystem::path& cue, std::string& error, CueLayout layout = {});

// Builds the disc of the folder `source` as the image `target` (.iso or .cue, laid out as
// `layout` says): the disc folder it is made from is built in a hidden working folder beside
// it and goes when the image is written, or when the build ends otherwise.
int build_disc_image(const std::filesystem::path& source, const std::filesystem::path& target,
                     const BuildOptions& options, CueLayout layout, std::string& error,
                     BuildSummary* summary = nullptr);

}  // namespace qfmkdisc
