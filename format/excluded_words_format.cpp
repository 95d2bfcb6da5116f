/*
 * Packs the excluded words into NUL-ended strings, counts the bytes they take, and writes them out
 * as text lines.
 */
#include "format/excluded_words_format.h"

#include <algorithm>

namespace qf {

std::string excluded_words_list(std::string_view file) {
  std::string list;
  // A last word may start at 2399 bytes and add 30.
  list.reserve(std::min<std::size_t>(file.size(), EXCLUDED_WORDS_LIMIT + EXCLUDED_WORD_MAX) + 1);
  for_each_excluded_word(file, [&](std::string_view word) {
    list += word;
    list.push_back('\0');
  });
  // The string's own terminating NUL serves as the empty string ending the list.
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
