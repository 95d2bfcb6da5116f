#pragma once
// Character classes of catalogue names, document words and query words. Characters 128-255 belong to no
// class: they end a word.
namespace qf {

inline bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool is_punctuation(unsigned char c) {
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

}  // namespace qf
