/*
 * Builds a fixed list of font paths and loads the first that opens, reads and is accepted by
 * read_console_font. A failure only moves the search on, so an empty or useless list still ends
 * with the built-in font.
 */
#include "platform/host/console_font.h"

#include <cstdio>
#include <memory>

namespace qf::platform {

namespace {

// A file's bytes, up to one more than a font may hold (so that a larger one is refused).
bool read_font_file(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) return false;
  bytes.resize(MAX_FONT_BYTES + 1);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f.get()));
  // A short count from fread can mean the end of the file or an error; ferror tells them apart.
  return std::ferror(f.get()) == 0;
}

}  // namespace

std::vector<std::filesystem::path> console_font_candidates() {
  std::vector<std::filesystem::path> paths;
  // All four names in the first folder come before those in the second, eight paths in all.
  for (const char* folder : {"/usr/share/consolefonts", "/usr/share/kbd/consolefonts"})
    for (const char* name : {"FullGreek-VGA16.psf.gz", "Uni2-VGA16.psf.gz", "Lat15-VGA16.psf.gz", "default8x16.psf.gz"})
      paths.push_back(std::filesystem::path(folder) / name);
  return paths;
}

TextFont load_text_font(const std::vector<std::filesystem::path>& candidates, std::string& source) {
  for (const std::filesystem::path& p : candidates) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!read_font_file(p, bytes)) continue;
    if (std::optional<TextFont> font = read_console_font(bytes, error)) {
      source = p.string();
      return *font;
    }
  }
  source = "built-in";
  return builtin_text_font();
}

}  // namespace qf::platform
