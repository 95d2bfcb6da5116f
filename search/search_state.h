#pragma once
// Index files, the query lines and their document sets, and the terms handed on for highlighting.
#include "search/search_types.h"

namespace qf {

struct SearchState {
  SearchCriteria criteria;
  DocSet result_docs;
  TermList terms;
  HighlightGroups highlight_groups;
};

}  // namespace qf
