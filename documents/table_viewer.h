#pragma once
// A table or text selection full-screen, scrolling both ways.
#include <string_view>

namespace qf {

struct Program;

// Shows the file at the selection path; when it is not there, it is looked for in the
// document's own directory. Returns 0.
int show_table(Program& p, std::string_view selection_path, std::string_view document_directory);

}  // namespace qf
