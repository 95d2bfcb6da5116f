#include "search/run_query.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "catalogue/catalogue.h"
#include "search/query_parse.h"

namespace qf {

namespace {

// The words of the query that are looked up as they stand (no place holder, no excluded word).
template <class OnWord>
void for_each_looked_up_word(std::span<const ParsedLine> lines, const ExcludedWords& excluded, OnWord&& on) {
  for (const ParsedLine& line : lines) {
    if (line.error.failed()) continue;
    for (int j = 0; j < line.count; ++j) {
      const std::string& w = line.words[static_cast<std::size_t>(j)].text;
      if (w.size() < 2 || (line.kind != IndexKind::authors && excluded.contains(w))) continue;
      on(w);
    }
  }
}

// Before any line is evaluated, the dictionary blocks of all the lines' words are asked for at
// once, and then the lists of the words found: a first search from the disc waits for each of
// the two rounds once, not for each word in turn. What is in memory already is not asked for,
// and a single word is read at once anyway (a wildcard's blocks are asked for all the same).
void ask_for_lines(IndexState& index, std::span<const ParsedLine> lines, const ExcludedWords& excluded) {
  int words = 0;
  bool wildcard = false;
  for_each_looked_up_word(lines, excluded, [&](const std::string& w) {
    ++words;
    wildcard = wildcard || w.find_first_of("*?") != std::string::npos;
  });
  if (words < 2 && !wildcard) return;
  // A block or a list is asked for once, however many of the words it holds: on a drive each
  // hint is a read of its own.
  std::array<std::uint32_t, MAX_QUERY_LINES * MAX_LINE_WORDS> asked{};
  std::size_t asked_count = 0;
  const auto first_time = [&](std::uint32_t what) {
    const auto end = asked.begin() + static_cast<std::ptrdiff_t>(asked_count);
    if (std::find(asked.begin(), end, what) != end || asked_count == asked.size()) return false;
    asked[asked_count++] = what;
    return true;
  };
  for_each_looked_up_word(lines, excluded, [&](const std::string& w) {
    const std::size_t wild = w.find_first_of("*?");
    const std::string_view stem = std::string_view(w).substr(0, wild);
    if (stem.empty()) return;
    const int block = estimate_block(index, stem);
    if (block < 0 || !first_time(static_cast<std::uint32_t>(block))) return;
    // A wildcard's keys may run on over several blocks, all scanned before any list is read.
    if (wild != std::string::npos) will_need_prefix_blocks(index, stem);
    else will_need_block(index, block);
  });
  asked_count = 0;
  for_each_looked_up_word(lines, excluded, [&](const std::string& w) {
    FoundKey found;
    if (w.find_first_of("*?") == std::string::npos && find_word(index, w, found) == 1 &&
        first_time(found.postings_offset))
      will_need_postings(index, found.postings_offset, found.postings_end);
  });
}

}  // namespace

LineResult evaluate_query_line(IndexState& index, IndexKind kind, std::string_view text, int line,
                               const ExcludedWords& excluded, QueryWork& work,
                               const std::function<void()>& before_phrase_check) {
  if (search_key_too_short(text)) return LineResult::failure(LineError::key_too_short);
  ParsedLine parsed = parse_query_line(kind, text);
  ask_for_lines(index, std::span<const ParsedLine>(&parsed, 1), excluded);
  const LineResult r = evaluate_line(index, std::move(parsed), line, excluded, work, work.line_result, before_phrase_check);
  if (r.found()) work.line_docs[static_cast<std::size_t>(line)] = work.line_result;
  return r;
}


void run_query(IndexState& index, IndexKind kind, const SearchCriteria& query, const ExcludedWords& excluded,
               QueryWork& work, QueryOutcome& out, QueryTerms terms) {
  work.expansions.clear();
  out.fault.clear();
  int last_in_use = -1;
  std::array<ParsedLine, MAX_QUERY_LINES>& parsed = work.parsed;
  for (int i = 0; i < MAX_QUERY_LINES; ++i) {
    const auto at = static_cast<std::size_t>(i);
    if (query.operators[at] == QueryOperator::NONE) continue;
    last_in_use = i;
    if (!search_key_too_short(query.lines[at])) parsed[at] = parse_query_line(kind, query.lines[at]);
  }
  ask_for_lines(index, std::span<const ParsedLine>(parsed.data(), static_cast<std::size_t>(last_in_use + 1)), excluded);
  for (int i = 0; i <= last_in_use; ++i) {
    const auto at = static_cast<std::size_t>(i);
    out.lines[at] = LineResult{};
    if (query.operators[at] == QueryOperator::NONE) continue;
    // Straight into the line's set: a line that finds nothing takes part as an empty set here,
    // so nothing of its earlier set need be kept.
    DocSet& docs = work.line_docs[at];
    out.lines[at] = search_key_too_short(query.lines[at])
                        ? LineResult::failure(LineError::key_too_short)
                        : evaluate_line(index, std::move(parsed[at]), i, excluded, work, docs);
    if (out.lines[at].error == LineError::unreadable && out.fault.empty()) out.fault = index_fault(index);
    if (!out.lines[at].found()) docs.clear();
  }
  for (int i = last_in_use + 1; i < MAX_QUERY_LINES; ++i) out.lines[static_cast<std::size_t>(i)] = LineResult{};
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
