#pragma once
// qf search: the counts of query lines in a database's index, their combination from the top
// and the titles found, as the search screen gives them.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "search/query_words.h"
#include "search/search_types.h"
#include "shell/tool_disc.h"

namespace qf {

// The longest line of a --queries input: room for seven query lines of 30 characters, their
// operators, quotes and blanks.
inline constexpr std::size_t QUERY_INPUT_LINE_MAX = 512;

ToolOutput run_search_command(const std::vector<std::string>& args, const ToolHost& host);
std::string search_command_usage();

}  // namespace qf
