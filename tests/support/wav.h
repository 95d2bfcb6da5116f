#pragma once
// CD-quality WAV files for audio tests: 44.1 kHz, 16-bit, stereo, sector 0 first.
#include <cstdint>
#include <filesystem>

namespace qf::test {

inline constexpr std::uint32_t AUDIO_SECTOR = 2352;

// A WAV of `sectors` CD sectors: silence (a sparse file), except `loud` sectors from `from` on,
// which hold a pattern that names each sample's place (see pattern_byte).
void write_wav(const std::filesystem::path& path, std::uint32_t sectors, std::uint32_t from = 0,
               std::uint32_t loud = 0);
// Byte `i` of the pattern, counted from the first loud byte; never all zero over a sector.
inline std::uint8_t pattern_byte(std::uint64_t i) { return static_cast<std::uint8_t>(1 + (i * 7 + i / 2352) % 251); }

}  // namespace qf::test
