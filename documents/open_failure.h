#pragma once
// The notice for a document, table or picture that cannot be opened.
#include <string_view>

namespace qf {

struct Program;

void report_cannot_open(Program& p, std::string_view path);

}  // namespace qf
