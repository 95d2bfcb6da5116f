/*
 * Runs a search and marks its words in a text, both answered as JSON. site_query parses the query
 * line, opens the index files, runs the query and writes counts, document numbers and a highlight
 * string made by encode_highlight. site_marks takes such a string back through decode_highlight
 * and finds the hits line by line. Nothing is kept here between the two calls: the string carries
 * the terms, so encoder and decoder must change together.
 */
#include "export/browser/site_query.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "catalogue/catalogue.h"
#include "documents/highlight.h"
#include "format/char_class.h"
#include "format/cp437.h"
#include "format/user_text.h"
#include "search/docset_ops.h"
#include "search/evaluate.h"
#include "search/index_files.h"
#include "search/query_words.h"
#include "search/run_query.h"

namespace qf {

namespace {

std::string error_json(std::string_view why) { return "{\"error\":" + json_string(host_text(why)) + "}"; }

// What a search holds while it runs: its room is large, so it is taken from the heap.
struct Search {
  IndexState index;
  QueryWork work;
  QueryOutcome found;
};

// Empty parts are kept, and even an empty text gives one part, so callers may read element 0
// without a check. The parts point into text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char by) {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0;;) {
    const std::size_t end = text.find(by, at);
    parts.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) return parts;
    at = end + 1;
  }
}

}  // namespace

std::string site_query(platform::Dos& files, std::string_view database_code, std::string_view index,
                       std::string_view query) {
  const std::optional<IndexKind> kind = index.empty() ? IndexKind::words : index_kind_named(index);
  if (!kind) return error_json("the index is words, authors, subjects or titles");
  std::vector<QueryToken> tokens;
  std::vector<ToolQueryLine> lines;
  std::string error;
  // Parsing runs only on a line that was split into tokens, and a failure of either step ends the
  // search before a file is opened.
  if (!tokenize_query_line(query, tokens, error) || !parse_tool_query(tokens, lines, error)) return error_json(error);

  const std::string code(database_code);
  ExcludedWords excluded;
  load_excluded_words(files, excluded, code);
  const auto search = std::make_unique<Search>();
  reset_index(search->index);
  if (open_index(search->index, files, postings_path(code, *kind), dictionary_path(code, *kind)) != 0)
    return error_json("the database " + disc_text(code) + " has no " + std::string(index_kind_name(*kind)) + " index");
  SearchCriteria criteria;
  // Lines the query does not fill keep NONE; the first line is given OR whatever operator was
  // parsed for it.
  criteria.operators.fill(QueryOperator::NONE);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    criteria.lines[i] = lines[i].text;
    criteria.operators[i] = i == 0 ? QueryOperator::OR : lines[i].op;
  }
  run_query(search->index, *kind, criteria, excluded, search->work, search->found, QueryTerms::gather);
  close_index(search->index);

  const QueryOutcome& found = search->found;
  std::string out = "{\"lines\":[";
  int total = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const LineResult& r = found.lines[i];
    // Overwritten on each pass, so the last line's combined count ends up as the total; a negative
    // count is shown as 0.
    total = std::max(0, found.combined[i]);
    out += std::string(i ? "," : "") + "{\"line\":" + host_json(lines[i].text) + ",\"operator\":\"" +
           query_operator_name(lines[i].op, static_cast<int>(i)) + "\",\"count\":" + std::to_string(r.found() ? r.count : 0) +
           ",\"message\":" + (r.found() ? std::string("null") : json_string(trimmed(evaluation_message(r)))) +
           ",\"combined\":" + std::to_string(total) + "}";
  }
  out += "],\"total\":" + std::to_string(total) + ",\"documents\":[";
  bool first = true;
  for_each_document(found.documents, [&](int d) {
    out += (first ? "" : ",") + std::to_string(d);
    first = false;
    return true;
  });
  return out + "],\"highlight\":" + json_string(encode_highlight(found.term_count, found.terms)) + "}";
}

// A line "groups" then a line a group: its bracket flag, its term count and its terms; or a
// line "term" then the one term an index choice hands on. Terms are words of a query line: they
// hold no blank and no line end.
std::string encode_highlight(int term_count, const TermList& terms) {
  // Without groups, only a single term is encoded. Otherwise the string is empty, which
  // decode_highlight refuses and site_marks answers with no marks.
  if (!terms.has_groups) return term_count == 1 && terms.count >= 1 ? "term\n" + terms.terms[0] : std::string();
  std::string out = "groups";
  for (int g = 0; g < std::clamp(terms.groups.count, 0, MAX_QUERY_LINES); ++g) {
    const HighlightGroup& group = terms.groups.groups[static_cast<std::size_t>(g)];
    const int n = std::clamp(group.term_count, 0, MAX_LINE_WORDS);
    // A bracketed group of FAITH and HOPE becomes the line "1 2 FAITH HOPE".
    out += "\n" + std::to_string(group.bracket ? 1 : 0) + " " + std::to_string(n);
    for (int t = 0; t < n; ++t) out += " " + group.terms[static_cast<std::size_t>(t)];
  }
  return out;
}

bool decode_highlight(std::string_view text, int& term_count, TermList& terms) {
  terms = TermList{};
  term_count = 0;
  const std::vector<std::string_view> lines = split(text, '\n');
  if (lines[0] == "term" && lines.size() == 2 && !lines[1].empty()) {
    term_count = terms.count = 1;
    terms.terms[0] = std::string(lines[1].substr(0, MAX_KEY_LENGTH));
    return true;
  }
  if (lines[0] != "groups") return false;
  terms.has_groups = true;
  for (std::size_t i = 1; i < lines.size() && terms.groups.count < MAX_QUERY_LINES; ++i) {
    const std::vector<std::string_view> words = split(lines[i], ' ');
    // A line without both a flag and a count is passed over and takes up no group.
    if (words.size() < 2) continue;
    HighlightGroup& g = terms.groups.groups[static_cast<std::size_t>(terms.groups.count++)];
    g.bracket = words[0] == "1" ? 1 : 0;
    g.term_count = std::clamp(words[1].empty() ? 0 : words[1][0] - '0', 0, MAX_LINE_WORDS);
    // When the count promises more terms than the line holds, the rest stay as the fresh TermList
    // left them.
    for (int t = 0; t < g.term_count; ++t)
      if (static_cast<std::size_t>(t) + 2 < words.size())
        g.terms[static_cast<std::size_t>(t)] = std::string(words[static_cast<std::size_t>(t) + 2].substr(0, MAX_KEY_LENGTH));
  }
  return true;
}

std::string site_marks(std::string_view highlight, std::string_view text) {
  int term_count = 0;
  TermList terms;
  if (!decode_highlight(highlight, term_count, terms)) return "[]";
  const Highlighter highlighter(term_count, &terms);
  if (!highlighter.active()) return "[]";
  std::vector<std::string> lines;
  // Converted before matching because code page 437 has one byte a character, so byte positions in
  // the line are also character positions.
  for (const std::string_view line : split(text, '\n')) lines.push_back(platform::utf8_to_cp437(line));
  std::string out = "[";
  int carried = 0;  // characters at the start of this line that a phrase of the line before runs into
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::vector<WordMatch> marks;
    // The rest of a phrase begun on the line before, cut at this line's end: 9 carried into a line
    // of 5 marks 5.
    if (carried > 0) marks.push_back({0, std::min(carried, static_cast<int>(lines[i].size()))});
    carried = 0;
    const std::string lower = lower_cased(lines[i]);
    if (highlighter.may_hit(lower)) {
      // The next line is supplied through a callback, empty after the last one, so that a phrase
      // can run over the line end; next_row then carries its remainder forward.
      const RowHits hits = highlighter.row_hits(lower, [&]() -> std::string_view {
        return i + 1 < lines.size() ? std::string_view(lines[i + 1]) : std::string_view();
      });
      marks.insert(marks.end(), hits.marks.begin(), hits.marks.end());
      carried = hits.next_row;
    }
    // The carried mark and the line's own hits are put in text order, the longer first where two
    // start together.
    std::sort(marks.begin(), marks.end(),
              [](const WordMatch& a, const WordMatch& b) { return a.position != b.position ? a.position < b.position : a.length > b.length; });
    for (const WordMatch& m : marks) {
      // A phrase carried into an empty line leaves a mark of length 0, which is dropped here.
      if (m.length <= 0) continue;
      out += (out.size() > 1 ? "," : "") + std::string("[") + std::to_string(i) + "," + std::to_string(m.position) + "," +
             std::to_string(m.length) + "]";
    }
  }
  return out + "]";
}

}  // namespace qf
