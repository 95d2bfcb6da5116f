#pragma once
// The chosen database's excluded words, as the search consults them.
#include <string_view>

namespace qf {

struct Program;

// The list as consecutive NUL-terminated words ended by an empty one (empty when none).
std::string_view excluded_words(Program& p);
// Whether the word is exactly one of the list's words.
bool is_excluded_word(std::string_view list, std::string_view word);

}  // namespace qf
