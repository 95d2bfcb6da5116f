#include "format/excluded_words_format.h"

namespace qf {

std::size_t excluded_words_space(std::span<const std::string> words) {
  std::size_t space = 0;
  for (const std::string& w : words) space += w.size() + 1;
  return space;
}

std::string encode_excluded_words(std::span<const std::string> words) {
  std::string bytes;
  for (const std::string& w : words) bytes += w + "\r\n";
  return bytes;
}

}  // namespace qf
