#pragma once
// The host's sound output (SDL2 audio), fed with a disc's CD-DA sectors by a thread of its own,
// so that the program goes on answering keys while a clip plays.
#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/audio_track.h"

namespace qf::platform {

class SoundOutput {
 public:
  SoundOutput() = default;
  ~SoundOutput();
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  // Starts playing `count` sectors from `first` and returns at once; false when nothing can
  // play them: no sound output (and no drive that plays by itself), or no audio there. A real
  // drive whose audio cannot be read digitally is asked to play by itself.
  bool play(AudioTrack& track, std::uint32_t first, std::uint32_t count);
  // Ends a play at once (what is queued is dropped).
  void stop();
  // Sectors handed to the output by the last play.
  std::uint32_t delivered() const { return delivered_; }
  bool feeding() const { return feeding_; }

 private:
  bool open();
  void feed(AudioTrack* track, std::uint32_t first, std::uint32_t count);

  std::uint32_t device_ = 0;
  bool tried_ = false;
  bool initialised_ = false;
  AudioTrack* drive_playing_ = nullptr;
  std::thread worker_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> feeding_{false};
  std::atomic<std::uint32_t> delivered_{0};
};

}  // namespace qf::platform
