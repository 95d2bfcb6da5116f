#pragma once
// The F9 menu of a document's selections: its figures, tables, texts and audio clips.
#include <string_view>

#include "documents/document_header.h"
#include "output/document_origin.h"

namespace qf {

struct Program;

// `origin` is the document's, which printouts and copies of its tables name.
// `keypad_as_cursor`: Num Lock keypad digits move the bar (a document not reached by a search).
void show_selections(Program& p, const DocumentHeader& header, std::string_view document_directory,
                     const DocumentOrigin& origin, bool keypad_as_cursor);

}  // namespace qf
