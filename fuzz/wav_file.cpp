// A WAV file of CD audio, the --audio track and the disc builder's clips: its head and chunks
// walked to its samples, read from memory as the file's bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "format/wav_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto read = [&](std::uint64_t offset, std::span<std::uint8_t> into) {
    if (offset > size || size - offset < into.size()) return false;
    for (std::size_t i = 0; i < into.size(); ++i) into[i] = data[offset + i];
    return true;
  };
  const qf::WavSamples samples = qf::find_wav_samples(read, size);
  if (samples.fault == qf::WavFault::none && (samples.offset > size || samples.bytes > size - samples.offset))
    __builtin_trap();  // the samples found must lie in the file
  return 0;
}
