/*
 * Writes a WAV in two passes: first the 44-byte header, with the file then stretched to full
 * length so that the samples read as zero, and then, if asked for, a patterned stretch written
 * over part of the silence.
 */
#include "tests/support/wav.h"

#include <cstdio>
#include <vector>

namespace qf::test {

namespace {
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
}  // namespace

void write_wav(const std::filesystem::path& path, std::uint32_t sectors, std::uint32_t from, std::uint32_t loud) {
  const std::uint32_t bytes = sectors * AUDIO_SECTOR;
  std::vector<std::uint8_t> h;
  for (char c : std::string_view("RIFF")) h.push_back(static_cast<std::uint8_t>(c));
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
  put32(h, 36 + bytes);
  for (char c : std::string_view("WAVEfmt ")) h.push_back(static_cast<std::uint8_t>(c));
  put32(h, 16);
  put16(h, 1);
  put16(h, 2);
  put32(h, 44100);
  // Bytes per second: 44100 frames of 4 bytes, two channels of 16 bits.
  put32(h, 44100 * 4);
  put16(h, 4);
  put16(h, 16);
  for (char c : std::string_view("data")) h.push_back(static_cast<std::uint8_t>(c));
  put32(h, bytes);
  std::filesystem::create_directories(path.parent_path());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(h.data(), 1, h.size(), f);
  std::fclose(f);
  std::filesystem::resize_file(path, h.size() + bytes);
  if (loud == 0) return;
  // "r+b" keeps the header and length, where "wb" would empty the file.
  f = std::fopen(path.c_str(), "r+b");
  if (!f) return;
  // The product is widened to 64 bits first, so a late sector does not wrap.
  std::fseek(f, static_cast<long>(h.size() + static_cast<std::uint64_t>(from) * AUDIO_SECTOR), SEEK_SET);
  std::vector<std::uint8_t> samples(static_cast<std::size_t>(loud) * AUDIO_SECTOR);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = pattern_byte(i);
  std::fwrite(samples.data(), 1, samples.size(), f);
  std::fclose(f);
}

}  // namespace qf::test
