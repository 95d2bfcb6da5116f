#pragma once
// Evaluation of a query line into its documents, the combination of the lines from the top,
// and the words handed on for highlighting.
#include <string>
#include <string_view>

#include "search/query_parse.h"
#include "search/search_types.h"

namespace qf {

struct Program;

// Document count of line_result (>= 0), or a negative code: -1001, -1002, -201 - n (parse);
// -101 - j word j+1 excluded; -1 - j word j+1 not found; -301 - j too many expansions;
// -16 not enough memory for the phrase check. The index must be open.
int evaluate_line(Program& p, int kind, int line, std::string_view text);
// Recomputes result_docs from line_docs and writes the Combined column.
void combine_lines(Program& p, const std::array<int, MAX_QUERY_LINES>& operators);
int collect_highlight_terms(Program& p, int kind, int lines, const SearchCriteria& criteria, TermList& out);
void store_highlight_group(Program& p, int count, const std::string* terms, int bracket);

// 0 match, negative no match (keep scanning), positive no match and no later key can match.
int match_pattern(std::string_view key, std::string_view pattern);
// The same, told whether the pattern holds "?" (a scan asks it once for all keys).
int match_pattern(std::string_view key, std::string_view pattern, bool question);
int author_entry_matches(std::string_view key, std::string_view surname, std::string_view first,
                         std::string_view middle);

// Empties the wildcard expansions of the whole query (a new query).
void clear_expansions(Program& p);

// The message that the search screen shows at column 58 for a result of evaluate_line that
// is not a positive count (20 columns).
std::string evaluation_message(int result);

}  // namespace qf
