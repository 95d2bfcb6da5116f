#pragma once
// What the fuzz targets of the image kinds do with an image: lay it out from a file in a folder
// made once for the run (beside the companion files its table may name), then read it as the
// program does: some of the data track's sectors, its volume's root, and the audio here and
// there.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/disc_image.h"
#include "platform/track_layout.h"

namespace qf::fuzz {

// The run's folder, its companion files written once by `companions`; removed at the end.
inline const std::filesystem::path& image_folder(const char* name,
                                                 const std::function<void(const std::filesystem::path&)>& companions) {
  static const std::filesystem::path dir = [&] {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string("qf-fuzz-") + name + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    const std::filesystem::path d = pattern;
    companions(d);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    });
    return d;
  }();
  return dir;
}

inline void write_file(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Raw 2352-byte sectors, each marked with its number, a volume descriptor's mark in sector 16.
inline std::string raw_sectors(std::uint32_t count) {
  std::string s(std::size_t{count} * 2352, '\0');
  for (std::uint32_t i = 0; i < count; ++i) s[std::size_t{i} * 2352 + 16] = static_cast<char>(i);
  if (count > 16) s.replace(16 * 2352 + 16, 6, "\x01" "CD001");
  return s;
}

inline void read_layout(std::optional<platform::TrackLayout> layout, const std::string& name) {
  if (!layout) return;
  std::string error;
  if (auto track = platform::layout_data_track(*layout, name, error)) {
    std::vector<char> sector(platform::DATA_SECTOR);
    for (const std::uint32_t s : {track->first(), track->first() + 16, track->end() - 1}) (void)track->read(s, 1, sector.data());
    if (auto volume = platform::open_volume(std::move(track), error)) (void)volume->list("");
  }
  if (auto audio = platform::layout_audio(std::move(*layout), name, error)) {
    std::vector<std::uint8_t> samples(4 * platform::CD_AUDIO_SECTOR);
    for (const std::uint32_t first : {0u, 10u, 39u, 150u, 300u, 11400u})
      if (const std::uint32_t n = audio->playable(first, 4); n > 0) (void)audio->read(first, n, samples.data());
  }
}

}  // namespace qf::fuzz
