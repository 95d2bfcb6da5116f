#pragma once
// Character classes of catalogue names, document words and query words, and the whole-word
// rule: what the viewer takes as a word when it highlights, and so what the disc builder must
// index, or a search would find documents whose hits cannot be shown. Characters 128-255
// belong to no class: they end a word.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace qf {

inline bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
inline constexpr bool is_punctuation(unsigned char c) {
  return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}
// Space, tab, line feed, vertical tab, form feed and carriage return.
inline bool is_white_space(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }
// What separates the words of a query line.
inline bool is_space_or_tab(unsigned char c) { return c == ' ' || c == '\t'; }
inline bool is_control(unsigned char c) { return c < 32 || c == 127; }
inline bool is_word_char(unsigned char c) { return is_letter(c) || is_digit(c) || is_punctuation(c); }

inline bool is_letter(char c) { return is_letter(static_cast<unsigned char>(c)); }
inline bool is_digit(char c) { return is_digit(static_cast<unsigned char>(c)); }
inline bool is_punctuation(char c) { return is_punctuation(static_cast<unsigned char>(c)); }
inline bool is_white_space(char c) { return is_white_space(static_cast<unsigned char>(c)); }
inline bool is_space_or_tab(char c) { return is_space_or_tab(static_cast<unsigned char>(c)); }
inline bool is_control(char c) { return is_control(static_cast<unsigned char>(c)); }
inline bool is_word_char(char c) { return is_word_char(static_cast<unsigned char>(c)); }

inline char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The text without the blanks before and after it.
inline std::string trimmed(std::string_view s) {
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

// A character of a document line as words are cut from it.
enum class CharKind : unsigned char {
  SEPARATOR,  // blank or control character: the viewer shows the controls as blanks
  ALNUM,      // A-Z, a-z, 0-9
  PUNCT,      // printable 33-47, 58-64, 91-96, 123-126
  OTHER,      // 127-255: no class; they end a word and are no word themselves
};

inline constexpr std::array<CharKind, 256> CHAR_KINDS = [] {
  std::array<CharKind, 256> kinds{};
  for (unsigned c = 0; c < 256; ++c) {
    if (c <= 32) kinds[c] = CharKind::SEPARATOR;
    else if (c >= 127) kinds[c] = CharKind::OTHER;
    else if (is_punctuation(static_cast<unsigned char>(c))) kinds[c] = CharKind::PUNCT;
    else kinds[c] = CharKind::ALNUM;
  }
  return kinds;
}();

inline CharKind char_kind(char c) { return CHAR_KINDS[static_cast<unsigned char>(c)]; }

// What may stand beside a whole word: a blank, a control character or punctuation.
inline bool is_word_separator(char c) {
  const CharKind kind = char_kind(c);
  return kind == CharKind::SEPARATOR || kind == CharKind::PUNCT;
}
// An apostrophe or hyphen joins the words on its sides unless a separator lies beyond it.
inline bool is_joiner(char c) { return c == '\'' || c == '-'; }

// The whole-word rule, on the left side of [begin, ...) of a line: the line's start, or a
// separator before it that is not a joiner with a word beyond.
inline bool has_word_start(std::string_view line, std::size_t begin) {
  if (begin == 0) return true;
  if (!is_word_separator(line[begin - 1])) return false;
  return !is_joiner(line[begin - 1]) || begin == 1 || is_word_separator(line[begin - 2]);
}

// Whether the characters at [begin, end) of a line are a whole word: each side touches the
// line's edge or a separator, where a joiner counts only when the edge or another separator
// lies beyond it. A joiner before a line feed joins the word to the next line's first.
inline bool is_whole_word(std::string_view line, std::size_t begin, std::size_t end) {
  if (!has_word_start(line, begin)) return false;
  if (end >= line.size()) return true;
  if (!is_word_separator(line[end])) return false;
  if (!is_joiner(line[end]) || end + 1 >= line.size()) return true;
  return is_word_separator(line[end + 1]) && line[end + 1] != '\n';
}

}  // namespace qf
