#include "search/run_query.h"

#include "search/query_parse.h"

namespace qf {

LineResult evaluate_query_line(IndexState& index, IndexKind kind, std::string_view text, int line,
                               const ExcludedWords& excluded, QueryWork& work,
                               const std::function<void()>& before_phrase_check) {
  if (search_key_too_short(text)) return LineResult::failure(LineError::key_too_short);
  const LineResult r =
      evaluate_line(index, parse_query_line(kind, text), line, excluded, work, work.line_result, before_phrase_check);
  if (r.found()) work.line_docs[static_cast<std::size_t>(line)] = work.line_result;
  return r;
}

void run_query(IndexState& index, IndexKind kind, const SearchCriteria& query, const ExcludedWords& excluded,
               QueryWork& work, QueryOutcome& out, QueryTerms terms) {
  work.expansions.clear();
  int last_in_use = -1;
  for (int i = 0; i < MAX_QUERY_LINES; ++i) {
    const auto at = static_cast<std::size_t>(i);
    out.lines[at] = LineResult{};
    if (query.operators[at] == QueryOperator::NONE) continue;
    last_in_use = i;
    // Straight into the line's set: a line that finds nothing takes part as an empty set here,
    // so nothing of its earlier set need be kept.
    DocSet& docs = work.line_docs[at];
    const std::string& text = query.lines[at];
    out.lines[at] = search_key_too_short(text) ? LineResult::failure(LineError::key_too_short)
                                               : evaluate_line(index, parse_query_line(kind, text), i, excluded, work, docs);
    if (!out.lines[at].found()) docs.clear();
  }
  out.combined = combine_lines(work.line_docs, query.operators, out.documents);
  if (terms == QueryTerms::gather) {
    out.term_count = collect_highlight_terms(kind, last_in_use + 1, query, work.expansions, out.terms);
  } else {
    // Empty, keeping the room of the strings for the next query that gathers them.
    out.term_count = 0;
    out.terms.count = 0;
    out.terms.has_groups = false;
    out.terms.groups.count = 0;
  }
}

}  // namespace qf
