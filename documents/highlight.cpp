/*
 * Finds the stretches of a text row to mark as hits of a search, and passes over text that cannot
 * hold one. The constructor lower-cases the terms and draws from them the needles, the beginnings
 * a hit can have. may_hit and first_possible_hit look for needles alone and may point at text
 * without a hit; row_hits then matches exactly, by whole word, wildcard, proximity group or
 * phrase. The needles must therefore never be stricter than row_hits, or hits would be passed over
 * unseen.
 */
#include "documents/highlight.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "format/char_class.h"

namespace qf {

// Changes ASCII letters alone, whatever the locale, and keeps the length, so positions found in
// the copy hold in the original.
std::string lower_cased(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

Highlighter::Highlighter(int term_count, const TermList* terms) {
  if (terms && terms->has_groups) {
    use_groups_ = true;
    groups_ = terms->groups;
    // The counts bound the loops that index the fixed lists below, so they are forced into range
    // once, here.
    groups_.count = std::clamp(groups_.count, 0, MAX_QUERY_LINES);
    for (HighlightGroup& g : groups_.groups) {
      g.term_count = std::clamp(g.term_count, 0, MAX_LINE_WORDS);
      for (std::string& t : g.terms) t = lower_cased(t);
    }
  } else if (term_count == 1 && terms && terms->count >= 1) {
    single_ = lower_cased(terms->terms[0]);
  }
  // A hit begins with a whole word: the term itself, a pattern's part before its wildcard
  // (empty: any row), a proximity group's words, a phrase's first word.
  if (!use_groups_) {
    if (!single_.empty()) needles_.push_back(single_);
    return;
  }
  for (int gi = 0; gi < groups_.count; ++gi) {
    const HighlightGroup& g = groups_.groups[static_cast<std::size_t>(gi)];
    if (g.term_count == 1) {
      const std::string& word = g.terms[0];
      // "comp*" leaves the needle "comp"; "*ing" leaves an empty one, which lets any row through.
      if (!word.empty()) needles_.push_back(word.substr(0, word.find_first_of("?*")));
    } else if (g.term_count > 1 && g.bracket) {
      // row_hits skips the same one-letter words; the two tests must stay alike.
      for (int k = 0; k < g.term_count; ++k)
        if (g.terms[static_cast<std::size_t>(k)].size() > 1) needles_.push_back(g.terms[static_cast<std::size_t>(k)]);
    } else if (g.term_count > 1) {
      needles_.push_back(g.terms[0]);
    }
  }
}

namespace {

char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The first place where `word` (lower case) stands in `text` in any case, or text.size(). Its
// first letter is looked for in both cases with memchr, each case searched again only once
// its last find has been passed.
std::size_t find_in_any_case(std::string_view text, std::string_view word) {
  // The word must not be empty, as its first letter is read below; first_possible_hit returns
  // before calling with an empty one.
  if (word.size() > text.size()) return text.size();
  const std::size_t last = text.size() - word.size();  // the last place the word can begin
  const char lo = word[0], up = upper_ascii(word[0]);
  auto next = [&](char c, std::size_t from) -> std::size_t {
    if (from > last) return text.size();
    const void* at = std::memchr(text.data() + from, c, last - from + 1);
    return at ? static_cast<std::size_t>(static_cast<const char*>(at) - text.data()) : text.size();
  };
  // A first character without an upper case, such as a digit, needs one search only, so the second
  // starts out exhausted.
  std::size_t at_lo = next(lo, 0), at_up = up == lo ? text.size() : next(up, 0);
  for (;;) {
    const std::size_t p = std::min(at_lo, at_up);
    if (p >= text.size()) return text.size();
    std::size_t k = 1;
    while (k < word.size() && lower_ascii(text[p + k]) == word[k]) ++k;
    if (k == word.size()) return p;
    if (p == at_lo) at_lo = next(lo, p + 1);
    else at_up = next(up, p + 1);
  }
}

}  // namespace

std::size_t Highlighter::first_possible_hit(std::string_view text) const {
  std::size_t first = text.size();
  for (const std::string& n : needles_) {
    if (n.empty()) return 0;
    // Only an earlier find matters, so each search stops where a word beginning at `first` would
    // end: with first 10 and a needle of 4, 14 characters are enough.
    first = std::min(first, find_in_any_case(text.substr(0, std::min(text.size(), first + n.size())), n));
  }
  return first;
}

bool Highlighter::may_hit(std::string_view row) const {
  for (const std::string& n : needles_)
    if (row.find(n) != std::string_view::npos) return true;
  return false;
}

namespace {

void all_whole_words(std::string_view word, std::string_view row, std::vector<WordMatch>& out) {
  // An empty word would not move `from` forward in the loop below.
  if (word.empty()) return;
  int from = 0;
  while (const auto at = find_whole_word(word, row, from)) {
    out.push_back({*at, static_cast<int>(word.size())});
    from = *at + static_cast<int>(word.size());
  }
}

}  // namespace

RowHits Highlighter::row_hits(std::string_view row, const NextLine& next_line) const {
  RowHits hits;
  if (!use_groups_) {
    all_whole_words(single_, row, hits.marks);
    return hits;
  }
  for (int gi = 0; gi < groups_.count; ++gi) {
    const HighlightGroup& g = groups_.groups[static_cast<std::size_t>(gi)];
    const int n = g.term_count;
    if (n == 1) {
      const std::string& word = g.terms[0];
      if (word.find_first_of("?*") != std::string::npos) {
        int from = 0;
        while (const auto m = find_wildcard_word(word, row, from)) {
          hits.marks.push_back(*m);
          // At least one character on, so that an empty match cannot hold the loop in place.
          from = m->position + std::max(1, m->length);
        }
      } else {
        all_whole_words(word, row, hits.marks);
      }
    } else if (n > 1 && g.bracket) {
      // A one-letter word between others only held a place in the query; it was not searched.
      for (int k = 0; k < n; ++k) {
        const std::string& word = g.terms[static_cast<std::size_t>(k)];
        if (word.size() > 1) all_whole_words(word, row, hits.marks);
      }
    } else if (n > 1) {
      PhraseContinuation cont;
      int from = 0;
      while (const auto m = find_phrase(g.terms.data(), n, row, cont, from)) {
        hits.marks.push_back(*m);
        from = m->position + m->length;
      }
      if (cont.active) {
        // The part of the phrase on this row is marked only if the next line carries the phrase
        // on. That line comes as it stands, hence the lower-casing.
        if (const auto k = find_phrase_continuation(cont, lower_cased(next_line()))) {
          hits.marks.push_back({cont.start, cont.end - cont.start});
          // Several phrases may run over the row's end; the longest run is kept, so 3 and 7 give
          // 7.
          hits.next_row = std::max(hits.next_row, *k);
        }
      }
    }
  }
  return hits;
}

}  // namespace qf
