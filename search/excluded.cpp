/*
 * Finds a word by walking a packed list linearly.
 */
#include "search/excluded.h"

#include "shell/program.h"

namespace qf {

std::string_view excluded_words(Program&) { return {}; }

bool is_excluded_word(std::string_view list, std::string_view word) {
  std::size_t pos = 0;
  // Stops at an empty entry, so an empty word never matches.
  while (pos < list.size() && list[pos] != '\0') {
    std::size_t end = list.find('\0', pos);
    // The last word may lack its NUL.
    if (end == std::string_view::npos) end = list.size();
    if (list.substr(pos, end - pos) == word) return true;
    pos = end + 1;
  }
  return false;
}

}  // namespace qf
