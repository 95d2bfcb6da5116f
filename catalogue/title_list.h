#pragma once
// The titles of the documents found (result_docs), in slices of 75 documents, from which the
// user opens a document and reads on from one document found to the next.
#include <functional>

#include "catalogue/catalogue.h"
#include "catalogue/entry_list.h"
#include "documents/viewer.h"
#include "search/search_types.h"

namespace qf {

struct Screen;

inline constexpr int SLICE_DOCUMENTS = 75;
inline constexpr int SLICE_STEP = 50;

// The documents found, with the search that found them and the terms their hits are highlighted
// by.
struct FoundSet {
  const DocSet& documents;
  const SearchCriteria& criteria;
  int term_count = 0;
  const TermList* terms = nullptr;
};

// Opens the document of an entry of the list in the viewer, handing on the found set's terms and
// criteria: what the viewer returned.
using OpenEntry = std::function<ViewResult(const EntryLine& entry, const FoundSet& found)>;

// Runs the list over its own lines (`lines`, apart from the contents' list); the entries are read
// as in a section of that kind (the chosen database's).
void show_title_list(Screen& s, Catalogue& c, SectionKind kind, EntryList& lines, const FoundSet& found,
                     const OpenEntry& open);

}  // namespace qf
