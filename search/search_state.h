#pragma once
// Index files, the query lines and their document sets, and the terms handed on for highlighting.
#include <array>

#include "search/evaluate.h"
#include "search/index_files.h"
#include "search/search_types.h"

namespace qf {

struct SearchState {
  SearchCriteria criteria;
  DocSet result_docs;
  TermList terms;  // with the highlight groups of the last collection

  IndexState index;
  QueryWork work;  // the lines' documents and what their evaluation shares
};

}  // namespace qf
