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

// What the viewer tells its caller: it was closed (also when the document could not be opened),
// the next document is wanted (F3, or a search run past the last hit), the previous one
// (Shift-F3, or past the first hit), or the document is a figure that cannot be shown at all.
enum class ViewResult { closed, next, previous, figure_refused };

// Opens a document by its name and shows it.
// A term count of 1 or more gives the search keys (F10, Shift-F10). The entry's title heads
// the viewer, and with the search that found the document (`search`, nullptr for none) its
// printouts and copies and those of its tables; `audio` is the clip that plays with a figure
// (empty for none).
ViewResult open_document_view(const DocumentParts& d, std::string_view document_name, std::string_view entry_title, int term_count,
                       const TermList* terms, const SearchCriteria* search = nullptr, std::string_view audio = {});

}  // namespace qf
