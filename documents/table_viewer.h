#pragma once
// A table or text selection full-screen, scrolling both ways.
#include <string>
#include <string_view>
#include <vector>

#include "documents/document_parts.h"
#include "output/document_origin.h"

namespace qf {

inline constexpr int TABLE_TITLE_LINES = 4;

// A table's title on the rows above it.
struct TableTitle {
  std::vector<std::string> lines;  // one to four
  bool centred = false;            // a title that fits on one row stands in its middle
};

// Cuts the title at blanks while it is longer than a row, on up to four rows.
TableTitle lay_out_table_title(const std::string& title);

// Shows the file at the selection path; when it is not there, it is looked for in the
// document's own directory. `origin` is the document the table was opened from, which its
// printouts and copies name.
void show_table(const DocumentParts& d, std::string_view selection_path, std::string_view document_directory,
                const DocumentOrigin& origin);

}  // namespace qf
