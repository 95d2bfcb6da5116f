#pragma once
// The encoders of the files qf export writes: a disc's clips (CD audio: 44.1 kHz, 16-bit,
// stereo) as WAV or FLAC, and its figures as PNG. The host's are in a module
// (qf-file-encoders.so, on libsndfile and libpng), opened only by a run that exports.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

class PngEncoder {
 public:
  virtual ~PngEncoder() = default;
  // `pixels`: width * height palette indexes with a palette (256 entries of red, green and
  // blue, 0..255), or 3 bytes a pixel without one. False with a message.
  virtual bool encode(int width, int height, const std::vector<std::uint8_t>& pixels,
                      const std::array<std::uint8_t, 768>* palette, std::string& png, std::string& error) = 0;
};

}  // namespace qf::platform
