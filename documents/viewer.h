#pragma once
// The document viewer: a document full-screen with its hits highlighted.
#include <string_view>

#include "documents/document_header.h"
#include "documents/document_parts.h"
#include "documents/document_store.h"
#include "output/document_origin.h"
#include "search/search_types.h"

namespace qf {

inline constexpr int VIEW_ROWS = 23;

// What the viewer tells its caller.
inline constexpr int VIEW_CLOSED = 0;
inline constexpr int VIEW_NEXT = 1;
inline constexpr int VIEW_PREVIOUS = 2;

// Opens a document by its name and shows it: 0 closed (also when it could not be opened),
// 1 the next document is wanted (F3), 2 the previous one (Shift-F3), -1 a figure refused.
// A term count of 1 or more gives the search keys (F10, Shift-F10). The entry's title heads
// the viewer, and with the search that found the document (`search`, nullptr for none) its
// printouts and copies and those of its tables; `audio` is the clip that plays with a figure
// (empty for none).
int open_document_view(const DocumentParts& d, std::string_view document_name, std::string_view entry_title, int term_count,
                       const TermList* terms, const SearchCriteria* search = nullptr, std::string_view audio = {});

}  // namespace qf
