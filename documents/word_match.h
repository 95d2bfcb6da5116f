#pragma once
// How the viewer finds the words of a search in a line of text. The text is one line (its
// start is position 0, its end counts as a separator); positions are offsets into it.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace qf {

struct WordMatch {
  int position = 0;
  int length = 0;
  bool operator==(const WordMatch&) const = default;
};

// The unmatched rest of a phrase that ran off the end of a line.
struct PhraseContinuation {
  bool active = false;
  int remaining = 0;
  std::array<std::string, 6> words;
  int start = 0;  // where the phrase began on its line
  int end = 0;    // end of its last word matched on that line
};

// Whether `word` stands at `position` as a whole word: separators (blanks, punctuation or the
// end of the text) on both sides, where an apostrophe or hyphen counts only when another
// separator stands beyond it.
bool is_whole_word_at(std::string_view word, std::string_view text, int position);
// The left half of is_whole_word_at.
bool has_word_start_at(std::string_view text, int position);
std::optional<int> find_whole_word(std::string_view word, std::string_view text, int from = 0);
// The word at `position` after leading punctuation, without trailing punctuation.
std::optional<WordMatch> extract_word(std::string_view text, int position);
// Start of the next word after blanks and punctuation, or none at the end of the line.
std::optional<int> skip_to_next_word(std::string_view text, int position);
// The first word that matches a pattern with a wildcard ("*" any ending, "?" one character).
std::optional<WordMatch> find_wildcard_word(std::string_view pattern, std::string_view text, int from = 0);
// The first full occurrence of the words in sequence. When the line ends after a part of the
// phrase, `continuation` keeps the rest for the next line.
std::optional<WordMatch> find_phrase(const std::string* words, int count, std::string_view text,
                                     PhraseContinuation& continuation, int from = 0);
// Length from the start of the next line to the end of the phrase's rest, or none.
std::optional<int> find_phrase_continuation(const PhraseContinuation& continuation, std::string_view next_line);

}  // namespace qf
