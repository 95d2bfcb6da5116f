#pragma once
// The host's sound output, fed with a disc's CD-DA sectors by a thread of its own, so that the
// program goes on answering keys while a clip plays. The sound device itself is the sound
// module's (SDL2 audio), opened at the first play.
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <utility>

#include "platform/audio_track.h"
#include "platform/host/host_modules.h"

namespace qf::platform {

// An open sound device playing 44.1 kHz 16-bit stereo, little-endian, from a queue.
class SoundDevice {
 public:
  virtual ~SoundDevice() = default;
  virtual std::uint32_t queued_bytes() = 0;
  virtual void queue(const std::uint8_t* samples, std::uint32_t bytes) = 0;
  virtual void clear() = 0;  // drops what is queued
};

// The sound module and its factory: a device, or null when the host has none.
inline constexpr const char* SOUND_MODULE = "qf-sound-output.so";
inline constexpr const char* SOUND_FACTORY = "qf_open_sound_device";
QF_HOST_MODULE_FACTORY SoundDevice* qf_open_sound_device();

class SoundOutput {
 public:
  explicit SoundOutput(ModuleFolders modules = host_module_folders()) : modules_(std::move(modules)) {}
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
  // The last play was refused for want of a sound output (the audio was there).
  bool lacked_output() const { return lacked_output_; }
  bool feeding() const { return feeding_; }

 private:
  bool open();
  void feed(AudioTrack* track, std::uint32_t first, std::uint32_t count);

  ModuleFolders modules_;
  std::unique_ptr<SoundDevice> device_;
  bool tried_ = false;
  bool lacked_output_ = false;
  AudioTrack* drive_playing_ = nullptr;
  std::thread worker_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> feeding_{false};
  std::atomic<std::uint32_t> delivered_{0};
};

}  // namespace qf::platform
