// A console font file as the window reads it at start: gzip-compressed or not, version 1 or 2,
// with or without its Unicode table.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/text_font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto font = qf::platform::read_console_font(std::span<const std::uint8_t>(data, size), error);
  // A font read gives at most its 256 codes; one refused says why.
  if (font ? font->from_file > 256 : error.empty()) __builtin_trap();
  return 0;
}
