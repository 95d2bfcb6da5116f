#pragma once
// The query loop: the lines of a query evaluated from the top and combined, as the search
// screen does it. The screen takes it a line at a time, as each is committed
// (evaluate_query_line, then combine_lines over the lines so far); qf search and the benchmark
// take a whole query at once (run_query). Nothing here draws.
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "search/evaluate.h"
#include "search/index_files.h"
#include "search/line_result.h"
#include "search/search_types.h"

namespace qf {

class ExcludedWords;

// Line `line` (0-6) of a query, as the search screen evaluates it: a line of one character is
// never searched (key_too_short); any other is parsed for the index's kind and evaluated, and
// when it finds documents they become the line's set in `work.line_docs` (a line that finds
// none leaves its set as it was). `before_phrase_check` as for evaluate_line.
LineResult evaluate_query_line(IndexState& index, IndexKind kind, std::string_view text, int line,
                               const ExcludedWords& excluded, QueryWork& work,
                               const std::function<void()>& before_phrase_check = {});

// What a whole query came to. A caller keeps one and hands it to each query, which fills it
// anew: a stream of queries takes no new room.
struct QueryOutcome {
  // Each line in use: its documents, or why it has none (the screen's message for it is
  // evaluation_message); a line not in use has no result.
  std::array<LineResult, MAX_QUERY_LINES> lines{};
  // The documents after each line, combined from the top; LINE_NOT_IN_USE for a line not in use.
  CombinedCounts combined{};
  DocSet documents;  // the documents found: what the lines combine to
  // The words of the lines, for highlighting in the viewer, when they were asked for.
  int term_count = 0;
  TermList terms;
  // Why the index could not be read, from the first line that met it (LineError::unreadable);
  // "" when every line could be.
  std::string fault;
};

// Whether a query gathers the words of its lines for highlighting: a front end that shows the
// documents found needs them, one that counts does not.
enum class QueryTerms { skip, gather };

// Evaluates every line of the query in use (each whose operator is not NONE; the first is joined
// to an empty set, by OR), then combines them from the top into `out`. A line that finds no
// documents takes part as an empty set. The index must be open.
void run_query(IndexState& index, IndexKind kind, const SearchCriteria& query, const ExcludedWords& excluded,
               QueryWork& work, QueryOutcome& out, QueryTerms terms = QueryTerms::skip);

}  // namespace qf
