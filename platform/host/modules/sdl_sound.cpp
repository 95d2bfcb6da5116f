// The sound module: SDL2's audio output, queued.
#include <SDL.h>

#include "platform/host/host_audio.h"

namespace qf::platform {
namespace {

class SdlSoundDevice : public SoundDevice {
 public:
  // Takes over an open device and one count of the audio subsystem, both given back by the
  // destructor, device first.
  explicit SdlSoundDevice(SDL_AudioDeviceID device) : device_(device) {}
  ~SdlSoundDevice() override {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  SdlSoundDevice(const SdlSoundDevice&) = delete;
  SdlSoundDevice& operator=(const SdlSoundDevice&) = delete;
  std::uint32_t queued_bytes() override { return SDL_GetQueuedAudioSize(device_); }
  void queue(const std::uint8_t* samples, std::uint32_t bytes) override { SDL_QueueAudio(device_, samples, bytes); }
  void clear() override { SDL_ClearQueuedAudio(device_); }

 private:
  SDL_AudioDeviceID device_;
};

}  // namespace

QF_HOST_MODULE_FACTORY SoundDevice* qf_open_sound_device() {
  // The terminal keeps Ctrl-C for itself.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16LSB;
  want.channels = 2;
  // 2048 sample frames are about 46 ms at 44100 Hz.
  want.samples = 2048;
  SDL_AudioSpec have{};
  // Allowing no changes makes SDL convert for the hardware, so queued samples keep the format
  // asked for. The callback left null is what selects queueing.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  // SDL opens devices paused; without this the queue would not play.
  SDL_PauseAudioDevice(device, 0);
  return new SdlSoundDevice(device);
}

}  // namespace qf::platform
