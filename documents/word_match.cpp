/*
 * Finds words, wildcard patterns and phrases in one line of text. A plain search for the bytes
 * gives candidates, and each is then tested for word borders, so letter case must already agree
 * between pattern and text. Phrases go on word by word with follow_words; when the line runs out,
 * find_phrase stores the unmatched words, and find_phrase_continuation tries them at the start of
 * the next line.
 */
#include "documents/word_match.h"

#include <algorithm>

#include "format/char_class.h"

namespace qf {

namespace {

int size_of(std::string_view s) { return static_cast<int>(s.size()); }

std::optional<int> find_from(std::string_view text, std::string_view part, int from) {
  if (from > size_of(text)) return std::nullopt;
  const std::size_t at = text.find(part, static_cast<std::size_t>(from));
  if (at == std::string_view::npos) return std::nullopt;
  return static_cast<int>(at);
}

// A one-letter word inside a phrase holds the place of any word, as it did in the search.
bool word_fills_place(std::string_view phrase_word, std::string_view word) {
  return phrase_word.size() == 1 || word == phrase_word;
}

// The words of a phrase after its first, from `end` on: the end of the last word, or none on a
// mismatch. When the line runs out first, `ran_out` is set and the end of the words matched so
// far is returned; `failed_word` is the index of the word that was not matched.
std::optional<int> follow_words(const std::string* words, int count, std::string_view text, int end, bool& ran_out,
                                int& failed_word) {
  ran_out = false;
  for (int k = 0; k < count; ++k) {
    const auto q = skip_to_next_word(text, end);
    // The end of the line is no mismatch: what matched so far still counts, and the index tells
    // where to resume.
    if (!q) {
      ran_out = true;
      failed_word = k;
      return end;
    }
    const auto w = extract_word(text, *q);
    if (!w || !word_fills_place(words[k], text.substr(static_cast<std::size_t>(w->position),
                                                      static_cast<std::size_t>(w->length)))) {
      failed_word = k;
      return std::nullopt;
    }
    end = w->position + w->length;
  }
  return end;
}

}  // namespace

bool has_word_start_at(std::string_view text, int position) {
  return position <= 0 || has_word_start(text, static_cast<std::size_t>(position));
}

bool is_whole_word_at(std::string_view word, std::string_view text, int position) {
  const auto begin = static_cast<std::size_t>(std::max(position, 0));
  return is_whole_word(text, begin, begin + word.size());
}

std::optional<int> find_whole_word(std::string_view word, std::string_view text, int from) {
  if (word.empty()) return std::nullopt;
  while (const auto at = find_from(text, word, from)) {
    if (is_whole_word_at(word, text, *at)) return at;
    // One character on, not a whole word: in "concat cat" the "cat" at 3 fails and the one at 7 is
    // found.
    from = *at + 1;
  }
  return std::nullopt;
}

std::optional<WordMatch> extract_word(std::string_view text, int position) {
  // Skips punctuation, takes a run of word characters, then gives back punctuation at its end:
  // "(cat)," from 0 yields position 1, length 3.
  int i = position;
  while (i < size_of(text) && is_punctuation(text[static_cast<std::size_t>(i)])) ++i;
  const int start = i;
  while (i < size_of(text) && is_word_char(text[static_cast<std::size_t>(i)])) ++i;
  while (i > start && is_punctuation(text[static_cast<std::size_t>(i - 1)])) --i;
  if (i == start) return std::nullopt;
  return WordMatch{start, i - start};
}

std::optional<int> skip_to_next_word(std::string_view text, int position) {
  int i = position;
  while (i < size_of(text)) {
    const char c = text[static_cast<std::size_t>(i)];
    // Tested before the blanks, so a line end stops the search even if it counts as white space.
    if (c == '\n') return std::nullopt;
    if (!is_white_space(c) && !is_punctuation(c)) return i;
    ++i;
  }
  return std::nullopt;
}

std::optional<WordMatch> find_wildcard_word(std::string_view pattern, std::string_view text, int from) {
  const std::size_t wild = pattern.find_first_of("?*");
  if (wild == std::string_view::npos) {
    const auto at = find_whole_word(pattern, text, from);
    if (!at) return std::nullopt;
    return WordMatch{*at, size_of(pattern)};
  }
  const std::string_view prefix = pattern.substr(0, wild);
  const std::string_view rest = pattern.substr(wild + 1);
  while (const auto at = find_from(text, prefix, from)) {
    if (!has_word_start_at(text, *at)) {
      // A pattern that begins with its wildcard has an empty prefix, which is found everywhere;
      // the step of at least 1 keeps the loop moving.
      from = *at + std::max(1, size_of(prefix));
      continue;
    }
    const auto word = extract_word(text, *at);
    if (word) {
      const std::string_view w = text.substr(static_cast<std::size_t>(word->position), static_cast<std::size_t>(word->length));
      bool matches = false;
      if (pattern[wild] == '*') {
        matches = true;
      } else if (rest.empty()) {
        matches = w.size() == prefix.size() + 1;
      } else {
        // For "wom?n" the word "women" has "n" from index 4 on and matches. The size test comes
        // first because substr throws when its start lies beyond the end, as it would for "wom".
        matches = w.size() > prefix.size() && w.substr(prefix.size() + 1) == rest;
      }
      if (matches) return word;
      from = std::max(*at + 1, word->position + word->length);
    } else {
      from = *at + 1;
    }
  }
  return std::nullopt;
}

std::optional<WordMatch> find_phrase(const std::string* words, int count, std::string_view text,
                                     PhraseContinuation& continuation, int from) {
  // `continuation` is written only when the line runs out, so the caller has to pass one that is
  // not active. Its array has six places, which limits a phrase to seven words.
  if (count <= 0) return std::nullopt;
  while (const auto at = find_whole_word(words[0], text, from)) {
    bool ran_out = false;
    int failed = 0;
    const auto end = follow_words(words + 1, count - 1, text, *at + size_of(words[0]), ran_out, failed);
    if (ran_out) {
      continuation = PhraseContinuation{};
      continuation.active = true;
      // For "heart of gold" on a line ending in "heart of", the second follower fails: failed is
      // 1, remaining is 3 - 1 - 1 = 1, and "gold" is kept.
      continuation.remaining = count - 1 - failed;
      for (int k = 0; k < continuation.remaining; ++k)
        continuation.words[static_cast<std::size_t>(k)] = words[1 + failed + k];
      continuation.start = *at;
      continuation.end = *end;
      return std::nullopt;
    }
    if (end) return WordMatch{*at, *end - *at};
    // Look again right after this first word, so that "the the cat" still finds "the cat".
    from = *at + 1;
  }
  return std::nullopt;
}

std::optional<int> find_phrase_continuation(const PhraseContinuation& continuation, std::string_view next_line) {
  if (!continuation.active || continuation.remaining <= 0) return std::nullopt;
  const std::string& first = continuation.words[0];
  if (first.empty()) return std::nullopt;
  int first_end = size_of(first);
  // The rest must begin in column 0: a next line that starts with a blank or punctuation does not
  // continue the phrase.
  if (first.size() == 1) {
    const auto w = extract_word(next_line, 0);
    if (!w || w->position != 0) return std::nullopt;
    first_end = w->length;
  } else if (!next_line.starts_with(first) || !is_whole_word_at(first, next_line, 0)) {
    return std::nullopt;
  }
  bool ran_out = false;
  int failed = 0;
  const auto end =
      follow_words(continuation.words.data() + 1, continuation.remaining - 1, next_line, first_end, ran_out, failed);
  // A phrase may cross one line end only; if this line runs out too, nothing is found.
  if (!end || ran_out) return std::nullopt;
  return *end;
}

}  // namespace qf
