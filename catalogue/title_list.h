#pragma once
// The titles of the documents found (result_docs), in slices of 75 documents, from which the
// user opens a document and reads on from one document found to the next.
#include "search/search_types.h"

namespace qf {

struct Program;

inline constexpr int SLICE_DOCUMENTS = 75;
inline constexpr int SLICE_STEP = 50;

// Runs the list; the terms are handed on unchanged to the viewer.
void show_title_list(Program& p, int term_count, const TermList* terms);
// Fills the shared entry list with the title entries of the documents of ranks
// first_rank .. first_rank + count - 1 of result_docs; returns the documents counted.
int build_title_slice(Program& p, int first_rank, int count);

}  // namespace qf
