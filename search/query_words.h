#pragma once
// A query written as words, as qf search and the site's search take it: the words up to the
// next operator (and, or, not, off in any case) form a line, as the search screen's lines.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/search_types.h"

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

// The lines of a query. False with a message for an operator without a line on either side,
// an empty line, more than seven lines, a line over 30 characters or a character that cannot
// be typed.
bool parse_tool_query(const std::vector<QueryToken>& tokens, std::vector<ToolQueryLine>& lines, std::string& error);
// The words of one line of a query file: separated by blanks, a double-quoted run is one word.
bool tokenize_query_line(std::string_view line, std::vector<QueryToken>& tokens, std::string& error);

// "use" for the first line (and a line not in use), else "and", "or", "not" or "off".
const char* query_operator_name(QueryOperator op, int line);
// The index of a name: "words" or "word", and so on.
std::optional<IndexKind> index_kind_named(std::string_view name);

}  // namespace qf
