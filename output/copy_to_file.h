#pragma once
// Copies the open document or table, headed by a short banner, to a file the user names.
#include <string_view>

namespace qf {

struct Program;

void copy_to_file(Program& p, std::string_view path);

}  // namespace qf
