/*
 * Builds a two-track cue sheet and its BIN by hand, and reads a track's start back out of such a
 * sheet. The writer lays down silence, then wraps each 2048-byte block of the image in a 2352-byte
 * sector; msf turns the silence's length into the second track's index, and cue_track_start does
 * the reverse sum.
 */
#include "tests/support/cue_image.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/wav.h"

namespace qf::test {

namespace fs = std::filesystem;

namespace {
std::string msf(std::uint32_t frames) {
  char b[16];
  // 75 frames make a second and 4500 a minute: 4650 frames print as 01:02:00.
  std::snprintf(b, sizeof b, "%02u:%02u:%02u", frames / 4500, frames / 75 % 60, frames % 75);
  return b;
}
}  // namespace

void write_cue_with_image_in_track_2(const fs::path& iso, std::uint32_t audio_sectors, const fs::path& cue) {
  fs::path bin = cue;
  bin.replace_extension(".bin");
  std::ifstream in(iso, std::ios::binary);
  std::ofstream out(bin, std::ios::binary);
  const std::vector<char> silence(AUDIO_SECTOR, 0);
  for (std::uint32_t s = 0; s < audio_sectors; ++s) out.write(silence.data(), AUDIO_SECTOR);
  // A raw mode 1 sector: 16 bytes of sync and header, the 2048 bytes, 288 of EDC and ECC; a
  // reader of the image takes the 2048 bytes and checks neither.
  std::vector<char> raw(AUDIO_SECTOR, 0);
  while (in.read(raw.data() + 16, 2048)) out.write(raw.data(), AUDIO_SECTOR);
  // Track 2 starts right after the silence, so its index equals audio_sectors.
  std::ofstream(cue) << "FILE \"" << bin.filename().string() << "\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                     << "  TRACK 02 MODE1/2352\n    INDEX 01 " << msf(audio_sectors) << "\n";
}

std::uint32_t cue_track_start(const fs::path& cue, int track) {
  std::ifstream in(cue);
  std::string line;
  int current = 0;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "TRACK") {
      words >> current;
    } else if (word == "INDEX" && current == track) {
      std::string index, at;
      words >> index >> at;
      unsigned m = 0, s = 0, f = 0;
      // 01:02:00 gives (60 + 2) * 75 = 4650.
      if (index == "01" && std::sscanf(at.c_str(), "%u:%u:%u", &m, &s, &f) == 3) return (m * 60 + s) * 75 + f;
    }
  }
  return 0;
}

}  // namespace qf::test
