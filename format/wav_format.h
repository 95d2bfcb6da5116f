#pragma once
// WAV files of CD audio: the audio track a disc may be given (--audio), the clips of the disc
// builder's audio folder, and the clips qf export writes. Numbers are little-endian:
//     wav       := "RIFF" size:u32 "WAVE" chunk*
//     chunk     := id:4 size:u32 body:size [pad:1]     (a pad byte after a body of odd size)
//     "fmt "    := format:u16 channels:u16 rate:u32 byte_rate:u32 block_align:u16 bits:u16 ...
//     "data"    := the samples, frames of left and right
// Other chunks are passed over. The format must come before the data and be CD audio: PCM
// (format 1), 2 channels, 44100 Hz, 16 bits (the samples as clip_format.h has them). A data
// chunk whose size runs past the end of the file (a size left at its maximum by a program that
// streamed the file) holds what the file has.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace qf {

inline constexpr std::size_t WAV_HEAD_SIZE = 12;
inline constexpr std::size_t WAV_CHUNK_HEAD_SIZE = 8;
inline constexpr std::size_t WAV_FORMAT_SIZE = 16;
inline constexpr int WAV_PCM = 1;
inline constexpr int CD_AUDIO_CHANNELS = 2;
inline constexpr std::uint32_t CD_AUDIO_RATE = 44100;
inline constexpr int CD_AUDIO_BITS = 16;

// Why a file's samples were not found.
enum class WavFault {
  none,
  not_wav,                // no "RIFF" ... "WAVE" head
  no_samples,             // the chunks end before a data chunk
  damaged_format,         // a format chunk of fewer than 16 bytes
  not_cd_audio,           // a format other than 44.1 kHz 16-bit stereo PCM
  samples_before_format,  // a data chunk before the format chunk
};

// Where a WAV file's samples lie.
struct WavSamples {
  WavFault fault = WavFault::none;
  std::uint64_t offset = 0;  // of the first sample from the file's start
  std::uint64_t bytes = 0;
};

// Reads into `bytes` the bytes at `offset` of the file: false when the file does not hold
// them all.
using WavBytes = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> bytes)>;

// Walks a file of `file_size` bytes through `read`, from its head through its chunks to its
// samples.
WavSamples find_wav_samples(const WavBytes& read, std::uint64_t file_size);

}  // namespace qf
