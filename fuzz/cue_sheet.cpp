// A cue sheet's text, read as the program reads one: its grammar (in any of the encodings and
// line ends it takes), then its tracks laid over small BIN files that lie beside it (a.bin, raw
// data sectors; b.bin, audio; Mixed.Bin, found in another case or by its base name; out.bin,
// a link that leads out and is refused), the data track's volume looked for and some of the
// audio read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/cue_sheet.h"
#include "platform/cue_tracks.h"

namespace {

namespace fs = std::filesystem;

// The sheet's folder, made once for the run and its BIN files written once.
const fs::path& folder() {
  static const fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "qf-fuzz-cue-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    const fs::path d = pattern;
    std::ofstream(d / "a.bin", std::ios::binary) << std::string(2352 * 40, '\x01');
    std::ofstream(d / "b.bin", std::ios::binary) << std::string(2352 * 30, '\x02');
    std::ofstream(d / "Mixed.Bin", std::ios::binary) << std::string(2352 * 10, '\x04');
    fs::create_symlink("/dev/zero", d / "out.bin");
    fs::create_directory(d / "sub");
    std::ofstream(d / "sub" / "c.bin", std::ios::binary) << std::string(2048 * 20, '\x03');
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(folder(), ec);
    });
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)qf::platform::looks_like_cue_sheet(text);
  std::string error;
  const auto sheet = qf::platform::parse_cue_sheet(text, "disc.cue", error);
  if (!sheet) return 0;
  const fs::path cue = folder() / "disc.cue";
  std::ofstream(cue, std::ios::binary | std::ios::trunc) << text;
  if (const auto layout = qf::platform::lay_out_cue_sheet(cue, error)) (void)qf::platform::layout_notes(*layout);
  (void)qf::platform::open_cue_image(cue, error);
  if (auto audio = qf::platform::open_cue_audio(cue, error)) {
    std::vector<std::uint8_t> samples(4 * 2352);
    for (std::uint32_t first : {0u, 40u, 45u, 69u, 70u, 150u})
      if (const std::uint32_t n = audio->playable(first, 4); n > 0) (void)audio->read(first, n, samples.data());
  }
  return 0;
}
