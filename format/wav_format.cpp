/*
 * Finds the samples of a WAV file through a caller's read function, holding no more than one small
 * head in memory at a time. The file's head is checked first, then the chunks are walked in file
 * order, and the format chunk must pass before a data chunk is accepted. Each failure ends the
 * walk with its own fault and a zero offset and length.
 */
#include "format/wav_format.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "format/little_endian.h"

namespace qf {

namespace {

bool is_id(const std::uint8_t* at, std::string_view id) { return std::equal(id.begin(), id.end(), at); }

WavSamples fault(WavFault why) { return WavSamples{why, 0, 0}; }

}  // namespace

WavSamples find_wav_samples(const WavBytes& read, std::uint64_t file_size) {
  std::array<std::uint8_t, WAV_HEAD_SIZE> head{};
  if (!read(0, head) || !is_id(head.data(), "RIFF") || !is_id(head.data() + 8, "WAVE")) return fault(WavFault::not_wav);
  bool format_seen = false;
  // Each chunk moves on by at least its head, so the walk ends within the file.
  for (std::uint64_t at = WAV_HEAD_SIZE;;) {
    std::array<std::uint8_t, WAV_CHUNK_HEAD_SIZE> chunk{};
    // A failed read is how the walk notices the file's end.
    if (!read(at, chunk)) return fault(WavFault::no_samples);
    const std::uint32_t size = le32(chunk.data() + 4);
    at += WAV_CHUNK_HEAD_SIZE;
    if (is_id(chunk.data(), "fmt ")) {
      std::array<std::uint8_t, WAV_FORMAT_SIZE> format{};
      if (size < WAV_FORMAT_SIZE || !read(at, format)) return fault(WavFault::damaged_format);
      const bool cd_audio = le16(format.data()) == WAV_PCM && le16(format.data() + 2) == CD_AUDIO_CHANNELS &&
                            le32(format.data() + 4) == CD_AUDIO_RATE && le16(format.data() + 14) == CD_AUDIO_BITS;
      if (!cd_audio) return fault(WavFault::not_cd_audio);
      format_seen = true;
    } else if (is_id(chunk.data(), "data")) {
      if (!format_seen) return fault(WavFault::samples_before_format);
      // With 1000 bytes of file, samples at 44 and a size of 0xFFFFFFFF, this gives 956.
      return WavSamples{WavFault::none, at, std::min<std::uint64_t>(size, file_size > at ? file_size - at : 0)};
    }
    // Widened to 64 bits first, so a size near the 32-bit maximum cannot wrap and send the walk
    // backwards.
    at += std::uint64_t{size} + (size & 1);
  }
}

}  // namespace qf
