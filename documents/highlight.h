#pragma once
// Which parts of a row of text the viewer marks as hits of the current search.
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
  // Hits on a row (lower-cased, at most 80 characters); `next_line` is the lower-cased line
  // after it in the document, for phrases that run on.
  RowHits row_hits(std::string_view row, std::string_view next_line) const;

 private:
  bool use_groups_ = false;
  HighlightGroups groups_;
  std::string single_;
};

std::string lower_cased(std::string_view s);

}  // namespace qf
