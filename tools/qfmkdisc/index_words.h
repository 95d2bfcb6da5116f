// How the index writer cuts text into keys. Words must come out exactly as the viewer takes
// them when it highlights hits, or a search would find documents whose hits cannot be shown.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace qfmkdisc {

enum class CharKind : unsigned char {
  SEPARATOR,  // blank or control character below 32: the viewer shows them all as blanks
  ALNUM,      // A-Z, a-z, 0-9
  PUNCT,      // printable 33-47, 58-64, 91-96, 123-126
  OTHER,      // 127-255: no class; they end a word and are no word themselves
};

inline constexpr std::array<CharKind, 256> CHAR_KINDS = [] {
  std::array<CharKind, 256> kinds{};
  for (unsigned c = 0; c < 256; ++c) {
    if (c <= 32) kinds[c] = CharKind::SEPARATOR;
    else if (c >= 127) kinds[c] = CharKind::OTHER;
    else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
      kinds[c] = CharKind::ALNUM;
    else kinds[c] = CharKind::PUNCT;
  }
  return kinds;
}();

inline CharKind char_kind(char c) { return CHAR_KINDS[static_cast<unsigned char>(c)]; }

inline char lower_ascii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the viewer takes the characters at [begin, end) of a line as a whole word when it
// highlights: each side must touch the line's edge or a separator (a blank or punctuation),
// and an apostrophe or hyphen there counts only when a separator or the edge lies beyond it.
inline bool is_whole_word(std::string_view line, std::size_t begin, std::size_t end) {
  auto separator = [&line](std::size_t i) {
    CharKind kind = char_kind(line[i]);
    return kind == CharKind::SEPARATOR || kind == CharKind::PUNCT;
  };
  auto soft = [&line](std::size_t i) { return line[i] == '\'' || line[i] == '-'; };
  bool left = begin == 0 || (separator(begin - 1) && (!soft(begin - 1) || begin == 1 || separator(begin - 2)));
  bool right = end == line.size() ||
               (separator(end) && (!soft(end) || end + 1 == line.size() || separator(end + 1)));
  return left && right;
}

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
