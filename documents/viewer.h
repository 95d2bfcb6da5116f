#pragma once
// The document viewer: a document full-screen with its hits highlighted.
#include <string_view>

#include "search/search_types.h"

namespace qf {

struct Program;

// Opens a document by its name and shows it: 0 closed (also when it could not be opened),
// 1 the next document is wanted (F3), 2 the previous one (Shift-F3), -1 a figure refused.
int open_document_view(Program& p, std::string_view document_name, std::string_view entry_title, int term_count,
                       const TermList* terms);

}  // namespace qf
