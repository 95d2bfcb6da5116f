// How the index writer cuts text into keys. Words must come out exactly as the viewer takes
// them when it highlights hits, or a search would find documents whose hits cannot be shown.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "format/char_class.h"

namespace qfmkdisc {

// The character classes and the whole-word rule are the reader's own.
using qf::char_kind;
using qf::CharKind;
using qf::is_whole_word;
using qf::lower_ascii;

// Walks `text` token by token, as the viewer steps from word to word, and calls
// on_token(word): a run of letters, digits and punctuation with its leading and trailing
// punctuation removed is a word (inner apostrophes, hyphens and points stay); a run that is
// all punctuation is nothing. A run of characters 127-255 is no word but takes a word's place:
// the viewer stops there and finds nothing, so a phrase cannot run across it. It is handed on
// as an empty token, and so is a word that such a character keeps from being whole (as "caf"
// in "caf\xe9"), since the viewer could not show it as a hit.
template <class OnToken>
void split_words(std::string_view text, OnToken&& on_token) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const CharKind kind = char_kind(text[i]);
    if (kind == CharKind::SEPARATOR) {
      ++i;
      continue;
    }
    if (kind == CharKind::OTHER) {
      while (i < n && char_kind(text[i]) == CharKind::OTHER) ++i;
      on_token(std::string_view{});
      continue;
    }
    std::size_t begin = i;
    while (i < n && (char_kind(text[i]) == CharKind::ALNUM || char_kind(text[i]) == CharKind::PUNCT))
      ++i;
    std::size_t end = i;
    while (begin < end && char_kind(text[begin]) == CharKind::PUNCT) ++begin;
    while (end > begin && char_kind(text[end - 1]) == CharKind::PUNCT) --end;
    if (begin == end) continue;
    on_token(is_whole_word(text, begin, end) ? text.substr(begin, end - begin) : std::string_view{});
  }
}

// The author key of one name of an author field: lower case, blanks squeezed to one, and the
// comma after the surname followed by exactly one blank ("Smith ,John  Q" gives
// "smith, john q"), the form the author search splits. Empty when the name holds nothing.
std::string author_key(std::string_view name);

// Calls on_name(name) for every name of an author field: names are separated by ";" or by
// line ends.
template <class OnName>
void split_authors(std::string_view field, OnName&& on_name) {
  std::size_t begin = 0;
  for (std::size_t i = 0; i <= field.size(); ++i) {
    if (i == field.size() || field[i] == ';' || field[i] == '\n' || field[i] == '\r') {
      on_name(field.substr(begin, i - begin));
      begin = i + 1;
    }
  }
}

}  // namespace qfmkdisc
