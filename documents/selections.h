#pragma once
// The F9 menu of a document's selections: its figures, tables, texts and audio clips.
#include <string_view>

#include "documents/document_header.h"
#include "documents/document_parts.h"
#include "output/document_origin.h"
#include "ui/keys.h"

namespace qf {

// `origin` is the document's, which printouts and copies of its tables name.
// `keypad`: whether Num Lock keypad digits move the bar (they stay digits in a document reached by
// a search).
void show_selections(const DocumentParts& d, const DocumentHeader& header, std::string_view document_directory,
                     const DocumentOrigin& origin, KeypadDigits keypad);

}  // namespace qf
