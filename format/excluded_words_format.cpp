#include "format/excluded_words_format.h"

namespace qf {

std::string excluded_words_list(std::string_view file) {
  file = file.substr(0, file.find('\x1A'));
  std::string list;
  std::string piece;
  while (static_cast<int>(list.size()) < EXCLUDED_WORDS_LIMIT && !file.empty()) {
    std::size_t n = 0;
    piece.clear();
    while (n < file.size() && static_cast<int>(piece.size()) < EXCLUDED_WORD_MAX) {
      const char c = file[n++];
      if (c == '\r' && n < file.size() && file[n] == '\n') continue;
      if (c == '\n') break;
      piece.push_back(c);
    }
    file.remove_prefix(n);
    if (piece.empty()) continue;
    list += piece;
    list.push_back('\0');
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
