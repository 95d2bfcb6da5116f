#include "format/excluded_words_format.h"

#include <algorithm>

namespace qf {

std::string excluded_words_list(std::string_view file) {
  file = file.substr(0, file.find('\x1A'));
  std::string list;
  list.reserve(std::min<std::size_t>(file.size(), EXCLUDED_WORDS_LIMIT + EXCLUDED_WORD_MAX) + 1);
  // A line at a time: its CR before the LF is no part of it, and it is cut in pieces of
  // EXCLUDED_WORD_MAX characters.
  while (static_cast<int>(list.size()) < EXCLUDED_WORDS_LIMIT && !file.empty()) {
    const std::size_t lf = file.find('\n');
    std::string_view line = file.substr(0, lf);
    file.remove_prefix(lf == std::string_view::npos ? file.size() : lf + 1);
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (!line.empty() && static_cast<int>(list.size()) < EXCLUDED_WORDS_LIMIT) {
      const std::string_view piece = line.substr(0, EXCLUDED_WORD_MAX);
      line.remove_prefix(piece.size());
      list += piece;
      list.push_back('\0');
    }
  }
  return list;
}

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
