#pragma once
// Which parts of a row of text the viewer marks as hits of the current search.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "documents/word_match.h"
#include "search/search_types.h"

namespace qf {

struct RowHits {
  std::vector<WordMatch> marks;  // on this row
  int next_row = 0;              // characters at the start of the next row that a phrase continues into
  bool any() const { return !marks.empty(); }
};

// The terms to look for: the groups of a search's term list, else with one term the list's first
// term (an index key), else none.
class Highlighter {
 public:
  Highlighter(int term_count, const TermList* terms);
  bool active() const { return use_groups_ || !single_.empty(); }
  // The line after a row in the document, as it stands; asked for only when a phrase runs on
  // past the row's end, since the next line may be long.
  using NextLine = std::function<std::string_view()>;
  // Hits on a row (lower-cased, at most 80 characters).
  RowHits row_hits(std::string_view row, const NextLine& next_line) const;
  // False when the row (lower-cased) cannot hold a hit: none of the words that every hit
  // begins with stands in it. A search through a long document passes most rows so.
  bool may_hit(std::string_view row) const;
  // Where in `text` (as it stands, in any case) the first of those words begins, or
  // text.size() when none does; 0 when a hit may begin with any word.
  std::size_t first_possible_hit(std::string_view text) const;

 private:
  std::vector<std::string> needles_;
  bool use_groups_ = false;
  HighlightGroups groups_;
  std::string single_;
};

std::string lower_cased(std::string_view s);

}  // namespace qf
