#pragma once
// Evaluation of a parsed query line into its documents, the combination of the lines from the
// top, and the words handed on for highlighting. Nothing here draws: the search screen shows
// what these return.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "search/index_files.h"
#include "search/line_result.h"
#include "search/phrase.h"
#include "search/query_parse.h"
#include "search/search_types.h"

namespace qf {

class ExcludedWords;

inline constexpr int MAX_EXPANSIONS = 100;

// The keys that the query's wildcard words matched, each line's entries one run in table order.
struct ExpansionEntry {
  std::string key;
  int documents = 0;
  std::uint32_t postings_offset = 0;
};

struct ExpansionTable {
  int total = 0;
  std::array<int, MAX_QUERY_LINES> first{};
  std::array<int, MAX_QUERY_LINES> count{};
  std::array<ExpansionEntry, MAX_EXPANSIONS> entries{};
  // Empties the table (a new query).
  void clear() {
    total = 0;
    first.fill(0);
    count.fill(0);
  }
};

// What the evaluation of a query keeps from one line to the next.
struct QueryWork {
  std::array<DocSet, MAX_QUERY_LINES> line_docs{};  // each line's documents, as last found
  DocSet line_result;                               // the documents of the line evaluated last
  ExpansionTable expansions;                        // shared by the whole query
  PhraseLimits phrase;
  std::array<ParsedLine, MAX_QUERY_LINES> parsed;   // a whole query's lines, parsed before any is evaluated
};

// Evaluates line `line` (0-6) of the query into `out`: its document count, or why it failed
// (the parse's own error included: the line's earlier wildcard expansions are released either
// way). `before_phrase_check` is called when the phrase check, the one slow step, begins.
// The parse is taken as it comes from parse_query_line: its words' records take their
// documents and postings in place.
LineResult evaluate_line(IndexState& ix, ParsedLine parsed, int line, const ExcludedWords& excluded,
                         QueryWork& work, DocSet& out, const std::function<void()>& before_phrase_check = {});

// The database's excluded words that the line's wildcard word matches: the keys its expansion
// passes over, since the index holds none of them. None for a line without a wildcard, and for
// an author line, whose words are never excluded.
std::vector<std::string> excluded_expansions(IndexKind kind, std::string_view line, const ExcludedWords& excluded);

// The message the search screen shows at column 58 for a line that found nothing (20 columns,
// blanks included).
std::string evaluation_message(const LineResult& result);
// A line of one character is never searched: the screen answers it with this message.
inline constexpr std::string_view SEARCH_KEY_TOO_SHORT = "Search Key too Short";
inline bool search_key_too_short(std::string_view line) { return line.size() == 1; }

// The running count of documents after each line, from the top; LINE_NOT_IN_USE for a line
// whose operator is QueryOperator::NONE.
inline constexpr int LINE_NOT_IN_USE = -1;
using CombinedCounts = std::array<int, MAX_QUERY_LINES>;
CombinedCounts combine_lines(const std::array<DocSet, MAX_QUERY_LINES>& line_docs,
                             const QueryOperators& operators, DocSet& result);

// Fills the term list and its highlight groups from lines 0 to lines - 1; returns the number of
// terms. Author lines take their terms from the keys their wildcard words matched.
int collect_highlight_terms(IndexKind kind, int lines, const SearchCriteria& criteria, const ExpansionTable& expansions,
                            TermList& out);
void store_highlight_group(HighlightGroups& groups, int count, const std::string* terms, int bracket);

// 0 match, negative no match (keep scanning), positive no match and no later key can match.
int match_pattern(std::string_view key, std::string_view pattern);
// The same, told whether the pattern holds "?" (a scan asks it once for all keys).
int match_pattern(std::string_view key, std::string_view pattern, bool question);
int author_entry_matches(std::string_view key, std::string_view surname, std::string_view first,
                         std::string_view middle);

}  // namespace qf
