#pragma once
// qf search: the counts of query lines in a database's index, their combination from the top
// and the titles found, as the search screen gives them.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "search/search_types.h"
#include "shell/tool_disc.h"

namespace qf {

// One line of a query, with the operator that joins it to the lines above (OR for the first,
// shown as "use", as on the search screen).
struct ToolQueryLine {
  std::string text;
  QueryOperator op = QueryOperator::OR;
};

// A word of a query as written: `literal` words (quoted in a query file) are never operators.
struct QueryToken {
  std::string text;
  bool literal = false;
};

// The lines of a query: the words up to the next operator (and, or, not, off in any case)
// form a line. False with a message for an operator without a line on either side, an empty
// line, more than seven lines, a line over 30 characters or a character that cannot be typed.
bool parse_tool_query(const std::vector<QueryToken>& tokens, std::vector<ToolQueryLine>& lines, std::string& error);
// The words of one line of a query file: separated by blanks, a double-quoted run is one word.
bool tokenize_query_line(std::string_view line, std::vector<QueryToken>& tokens, std::string& error);

// The longest line of a --queries input: room for seven query lines of 30 characters, their
// operators, quotes and blanks.
inline constexpr std::size_t QUERY_INPUT_LINE_MAX = 512;

ToolOutput run_search_command(const std::vector<std::string>& args, const ToolHost& host);
std::string search_command_usage();

}  // namespace qf
