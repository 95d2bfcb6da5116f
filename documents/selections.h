#pragma once
// The F9 menu of a document's selections: its figures, tables, texts and audio clips.
#include <string_view>

#include "documents/document_header.h"

namespace qf {

struct Program;

void show_selections(Program& p, const DocumentHeader& header, std::string_view document_directory);

}  // namespace qf
