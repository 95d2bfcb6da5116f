#pragma once
// The audio of a disc: CD-DA sectors (2352 bytes, 588 stereo 16-bit samples at 44.1 kHz)
// addressed by their HSG sector number, sector 0 lying at 00:02:00 of the disc. From the audio
// tracks of a cue sheet or of the disc in a CD-ROM drive, or from a WAV file whose first sample
// is sector 0.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "format/clip_format.h"

namespace qf::platform {

using qf::CD_AUDIO_SECTOR;
using qf::CD_SECTORS_PER_SECOND;

class AudioTrack {
 public:
  virtual ~AudioTrack() = default;
  // How many of the `count` sectors from `first` on are audio: 0 when `first` is not in an
  // audio track; the span ends where the audio does.
  virtual std::uint32_t playable(std::uint32_t first, std::uint32_t count) = 0;
  // Reads `count` sectors of samples; false when the drive or file cannot deliver them.
  virtual bool read(std::uint32_t first, std::uint32_t count, std::uint8_t* into) = 0;
  // A real drive plays by itself when its audio cannot be read digitally.
  virtual bool drive_play(std::uint32_t first, std::uint32_t count) {
    (void)first;
    (void)count;
    return false;
  }
  virtual void drive_stop() {}
};

// A WAV file: 44.1 kHz, 16-bit, stereo PCM. nullptr and a message for anything else.
std::unique_ptr<AudioTrack> open_wav_audio(const std::filesystem::path& wav, std::string& error);
// The audio tracks of the disc in a CD-ROM device; nullptr and a message when it has none.
// (Cue sheets: open_cue_audio in platform/cue_tracks.h.)
std::unique_ptr<AudioTrack> open_cd_audio(const std::string& source, std::string& error);

}  // namespace qf::platform
