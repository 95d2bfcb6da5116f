#include "platform/host/host_audio.h"

#include <chrono>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace qf::platform {

namespace {

constexpr std::uint32_t PIECE = 15;  // sectors read at a time: a fifth of a second
constexpr std::uint32_t AHEAD = CD_SECTORS_PER_SECOND;  // at most a second queued ahead

// The sound libraries may report a missing device on standard error, which is the terminal
// the program draws on: it stays quiet while the output is opened.
class QuietStderr {
 public:
  QuietStderr() : saved_(dup(2)) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 2);
      close(null);
    }
  }
  ~QuietStderr() {
    if (saved_ >= 0) {
      dup2(saved_, 2);
      close(saved_);
    }
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

}  // namespace

SoundOutput::~SoundOutput() { stop(); }

bool SoundOutput::open() {
  if (tried_) return device_ != nullptr;
  tried_ = true;
  QuietStderr quiet;
  // Without the sound module the host has no sound output, as without a sound card.
  device_ = open_host_module<SoundDevice>(modules_, SOUND_MODULE, SOUND_FACTORY);
  return device_ != nullptr;
}

bool SoundOutput::play(AudioTrack& track, std::uint32_t first, std::uint32_t count) {
  stop();
  lacked_output_ = false;
  const std::uint32_t n = track.playable(first, count);
  if (n == 0) return false;
  if (!open()) {
    lacked_output_ = !track.drive_play(first, n);
    if (lacked_output_) return false;
    drive_playing_ = &track;
    return true;
  }
  stop_ = false;
  feeding_ = true;
  worker_ = std::thread(&SoundOutput::feed, this, &track, first, n);
  return true;
}

void SoundOutput::feed(AudioTrack* track, std::uint32_t first, std::uint32_t count) {
  std::vector<std::uint8_t> samples(static_cast<std::size_t>(PIECE) * CD_AUDIO_SECTOR);
  const std::uint32_t ahead_bytes = AHEAD * CD_AUDIO_SECTOR;
  for (std::uint32_t done = 0; done < count && !stop_;) {
    if (device_->queued_bytes() > ahead_bytes) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    const std::uint32_t n = std::min(PIECE, count - done);
    if (!track->read(first + done, n, samples.data())) {
      // A drive that cannot hand its audio over plays it itself, from where reading stopped.
      if (track->drive_play(first + done, count - done)) drive_playing_ = track;
      break;
    }
    device_->queue(samples.data(), n * CD_AUDIO_SECTOR);
    done += n;
    delivered_ = done;
  }
  feeding_ = false;
}

void SoundOutput::stop() {
  stop_ = true;
  if (worker_.joinable()) worker_.join();
  if (device_) device_->clear();
  if (drive_playing_) drive_playing_->drive_stop();
  drive_playing_ = nullptr;
  delivered_ = 0;
}

}  // namespace qf::platform
