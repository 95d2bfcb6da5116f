#include "platform/host/host_audio.h"

#include <chrono>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include <SDL.h>

namespace qf::platform {

namespace {

constexpr std::uint32_t PIECE = 15;  // sectors read at a time: a fifth of a second
constexpr std::uint32_t AHEAD = CD_SECTORS_PER_SECOND;  // at most a second queued ahead

// SDL and the sound libraries below it may report a missing device on standard error, which
// is the terminal the program draws on: it stays quiet while the output is opened.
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

SoundOutput::~SoundOutput() {
  stop();
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SoundOutput::open() {
  if (tried_) return device_ != 0;
  tried_ = true;
  QuietStderr quiet;
  // The terminal keeps Ctrl-C for itself.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  initialised_ = true;
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16LSB;
  want.channels = 2;
  want.samples = 2048;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
  return device_ != 0;
}

bool SoundOutput::play(AudioTrack& track, std::uint32_t first, std::uint32_t count) {
  stop();
  const std::uint32_t n = track.playable(first, count);
  if (n == 0) return false;
  if (!open()) {
    if (!track.drive_play(first, n)) return false;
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
    if (SDL_GetQueuedAudioSize(device_) > ahead_bytes) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    const std::uint32_t n = std::min(PIECE, count - done);
    if (!track->read(first + done, n, samples.data())) {
      // A drive that cannot hand its audio over plays it itself, from where reading stopped.
      if (track->drive_play(first + done, count - done)) drive_playing_ = track;
      break;
    }
    SDL_QueueAudio(device_, samples.data(), n * CD_AUDIO_SECTOR);
    done += n;
    delivered_ = done;
  }
  feeding_ = false;
}

void SoundOutput::stop() {
  stop_ = true;
  if (worker_.joinable()) worker_.join();
  if (device_ != 0) SDL_ClearQueuedAudio(device_);
  if (drive_playing_) drive_playing_->drive_stop();
  drive_playing_ = nullptr;
  delivered_ = 0;
}

}  // namespace qf::platform
