#pragma once
// The F9 menu of a document's selections: its figures, tables, texts and audio clips.
#include <string_view>

#include "documents/document_header.h"

namespace qf {

struct Program;

// `document_title` is the entry's title, which printouts and copies of its tables name.
// `keypad_as_cursor`: Num Lock keypad digits move the bar (a document not reached by a search).
void show_selections(Program& p, const DocumentHeader& header, std::string_view document_directory,
                     std::string_view document_title, bool keypad_as_cursor);

}  // namespace qf
