// Disc images made from a built disc folder: an ISO 9660 image (.iso), or a cue sheet with one
// BIN file (.cue) that holds the data track and, when the source has an audio/ folder, an audio
// track with its WAV files laid at the places their names give.
//
// The BIN file is raw 2352-byte sectors: the data track in mode 1 (sync, header, the 2048 bytes,
// EDC and ECC, as a drive reads them), a two-second pregap of silence, then the audio track.
// A WAV file of the audio folder is named by the clip that plays it, MMSSTDDD.wav: it starts at
// minute MM, second SS, tenth T of the disc (00:02:00 being sector 0), and the clip is DDD
// seconds long; WAV files must be 44.1 kHz 16-bit stereo, as a CD's audio is.
#pragma once

#include <filesystem>
#include <string>

namespace qfmkdisc {

// Writes `iso` from the folder `disc` (Rock Ridge and Joliet names beside the ISO 9660 ones).
int write_iso_image(const std::filesystem::path& disc, const std::filesystem::path& iso, std::string& error);

// Writes `cue` and the BIN file beside it (same name, ".bin") from the folder `disc` and the
// WAV files of `audio_folder` (none when it does not exist).
int write_cue_image(const std::filesystem::path& disc, const std::filesystem::path& audio_folder,
                    const std::filesystem::path& cue, std::string& error);

}  // namespace qfmkdisc
