#pragma once
// Audio files of a disc's clips: CD audio (44.1 kHz, 16-bit, stereo) encoded as WAV or FLAC.
// The host's encoder is a module (qf-audio-file.so, on libsndfile), opened only by a run that
// writes audio.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/output_folder.h"

namespace qf::platform {

enum class AudioFileFormat { wav, flac };

class AudioEncoder {
 public:
  virtual ~AudioEncoder() = default;
  // Encodes `frames` stereo frames into `out`; `samples` fills its buffer with the next
  // frames (interleaved left, right), at most `max` of them, and gives how many it filled
  // (0 or less ends the clip early, which is an error). False with a message.
  using SampleSource = std::function<long(std::int16_t* into, long max)>;
  virtual bool encode(OutputFile& out, AudioFileFormat format, std::int64_t frames, const SampleSource& samples,
                      std::string& error) = 0;
};

}  // namespace qf::platform
