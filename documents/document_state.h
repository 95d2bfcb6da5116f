#pragma once
// State of the document store and the viewer shared with other subsystems.
#include <array>
#include <string>

#include "documents/document_store.h"

namespace qf {

inline constexpr int TABLE_TITLE_LINES = 4;

struct DocumentState {
  // The documents of the disc started last.
  DocumentStore store;
  // The title of the entry being viewed (printing and copying head their output with it).
  std::string current_document_title;
  // The audio clip that plays with the picture being shown.
  std::string current_audio_name;
  // The table viewer's title lines, kept for printing the table.
  std::array<std::string, TABLE_TITLE_LINES> table_title_lines;
  int table_title_count = 0;
};

}  // namespace qf
