#pragma once
// exclude.wrd, in a database's folder: the words that a search of the database refuses (the
// index leaves them out).
//     file      := (word line-end)*      (text; the builder writes lower-case words, CR LF)
//     word      := 1 to 29 characters
// The program reads the file 29 characters at a time, each piece a word of its own (so a
// longer line gives several), passes over empty lines, and keeps the words one after another,
// each with its NUL and the list ended by an empty string, in 2430 bytes: it takes no more
// words once 2400 bytes are used. So the builder writes at most 2400 bytes of words, each
// word counted with its NUL.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace qf {

inline constexpr int EXCLUDED_WORD_MAX = 29;
inline constexpr int EXCLUDED_WORDS_LIMIT = 2400;
inline constexpr int EXCLUDED_WORDS_SIZE = 2430;

// The word of a piece read from the file: without its line end; empty for a line end alone.
inline std::string_view excluded_word_of(std::string_view piece) {
  if (!piece.empty() && piece.back() == '\n') piece.remove_suffix(1);
  return piece;
}
// The words of the file's bytes as the program keeps them, each ended by its NUL: the file
// read as text (CR LF as LF, nothing from a Ctrl-Z on), each line in pieces of
// EXCLUDED_WORD_MAX characters, each piece a word (an empty one, a blank line or the line end
// left after a piece of a long line, ends nothing), until EXCLUDED_WORDS_LIMIT bytes are used.
std::string excluded_words_list(std::string_view file);
// Calls on(word) for each of those words in turn, without making the list.
template <class OnWord>
void for_each_excluded_word(std::string_view file, OnWord&& on) {
  file = file.substr(0, file.find('\x1A'));
  std::size_t used = 0;
  // A line at a time: its CR before the LF is no part of it, and it is cut in pieces of
  // EXCLUDED_WORD_MAX characters.
  while (used < EXCLUDED_WORDS_LIMIT && !file.empty()) {
    const std::size_t lf = file.find('\n');
    std::string_view line = file.substr(0, lf);
    file.remove_prefix(lf == std::string_view::npos ? file.size() : lf + 1);
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (!line.empty() && used < EXCLUDED_WORDS_LIMIT) {
      const std::string_view piece = line.substr(0, EXCLUDED_WORD_MAX);
      line.remove_prefix(piece.size());
      on(piece);
      used += piece.size() + 1;
    }
  }
}
// The bytes the program takes to keep these words.
std::size_t excluded_words_space(std::span<const std::string> words);
// The file of these words.
std::string encode_excluded_words(std::span<const std::string> words);

}  // namespace qf
