#pragma once
// The titles of the documents found (result_docs), in slices of 75 documents, from which the
// user opens a document and reads on from one document found to the next.
#include "catalogue/catalogue_state.h"
#include "catalogue/contents_state.h"
#include "search/search_types.h"

namespace qf {

struct Program;

inline constexpr int SLICE_DOCUMENTS = 75;
inline constexpr int SLICE_STEP = 50;

// Runs the list; the terms are handed on unchanged to the viewer.
void show_title_list(Program& p, int term_count, const TermList* terms);
// Fills the list with the title entries of the documents of ranks first_rank ..
// first_rank + count - 1 of the set; returns the documents counted.
int build_title_slice(const DocSet& set, CatalogueState& c, EntryList& list, int first_rank, int count);

}  // namespace qf
