/*
 * Turns a query written as words into checked query lines, and maps operators and index kinds to
 * and from their names. The tokenizer marks quoted words, which lets the parser take a quoted
 * "and" as a word rather than an operator. The parser first gathers words into lines, then trims,
 * checks and lower-cases each line. Both return false with a message on failure, and what they had
 * gathered by then stays in the output vector.
 */
#include "search/query_words.h"

#include "format/char_class.h"
#include "search/index_files.h"

namespace qf {

namespace {

constexpr std::size_t QUERY_LINE_CHARS = 30;
// Indexed by the value of QueryOperator, so the order must follow the enum. "use" is only shown:
// operator_of does not know it, so in a query it is an ordinary word.
constexpr const char* OPERATOR_NAMES[] = {"and", "or", "not", "off", "use"};

std::optional<QueryOperator> operator_of(std::string_view word) {
  std::string w(word);
  for (char& c : w) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  if (w == "and") return QueryOperator::AND;
  if (w == "or") return QueryOperator::OR;
  if (w == "not") return QueryOperator::NOT;
  if (w == "off") return QueryOperator::OFF;
  return std::nullopt;
}

}  // namespace

const char* query_operator_name(QueryOperator op, int line) {
  return line == 0 || op == QueryOperator::NONE ? "use" : OPERATOR_NAMES[static_cast<std::size_t>(op)];
}

std::optional<IndexKind> index_kind_named(std::string_view name) {
  for (int k = 0; k < INDEX_KINDS; ++k) {
    const std::string_view n = index_kind_name(static_cast<IndexKind>(k));
    // The singular is the name less its last letter, and the comparison is case-sensitive.
    if (name == n || name == n.substr(0, n.size() - 1)) return static_cast<IndexKind>(k);
  }
  return std::nullopt;
}

// Tokens are appended and never cleared, so several lines can be gathered into one query. A
// quotation mark also ends a bare word: cat"and" gives the word cat and the literal word and.
bool tokenize_query_line(std::string_view line, std::vector<QueryToken>& tokens, std::string& error) {
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '"') {
      const std::size_t end = line.find('"', i + 1);
      if (end == std::string_view::npos) {
        error = "a quotation mark is not closed";
        return false;
      }
      tokens.push_back({std::string(line.substr(i + 1, end - i - 1)), true});
      i = end + 1;
      continue;
    }
    std::size_t end = i;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' && line[end] != '"') ++end;
    tokens.push_back({std::string(line.substr(i, end - i)), false});
    i = end;
  }
  return true;
}

bool parse_tool_query(const std::vector<QueryToken>& tokens, std::vector<ToolQueryLine>& lines, std::string& error) {
  lines.clear();
  bool need_line = true;  // at the start, and after an operator
  QueryOperator next_op = QueryOperator::OR;
  for (const QueryToken& t : tokens) {
    // A query starts with a line, never an operator: a first word "and" is the word.
    const std::optional<QueryOperator> op = t.literal || lines.empty() ? std::nullopt : operator_of(t.text);
    if (op) {
      // Two operators in a row end here too: in "cat and not dog" the "not" comes while a line is
      // still awaited.
      if (need_line) {
        error = "the operator '" + t.text + "' has no query line before it";
        return false;
      }
      need_line = true;
      next_op = *op;
      continue;
    }
    if (need_line) {
      if (lines.size() == static_cast<std::size_t>(MAX_QUERY_LINES)) {
        error = "a query has at most 7 lines";
        return false;
      }
      lines.push_back({std::string(), next_op});
      need_line = false;
    } else if (!t.text.empty()) {
      // An empty quoted word adds no blank, so it does not lengthen the line.
      lines.back().text.push_back(' ');
    }
    lines.back().text += t.text;
  }
  if (lines.empty()) {
    error = "no query line";
    return false;
  }
  if (need_line) {
    error = "the last operator has no query line after it";
    return false;
  }
  for (ToolQueryLine& l : lines) {
    // As typed on the screen: no leading blank, upper-case letters stored in lower case.
    std::string text = trimmed(l.text);
    // A line made only of empty or blank quoted words gets this far, as in cat and "".
    if (text.empty()) {
      error = "an empty query line";
      return false;
    }
    for (char& c : text) {
      const auto b = static_cast<unsigned char>(c);
      if (b < 32 || b >= 127) {
        error = "the query line '" + text + "' holds a character that cannot be typed in a query";
        return false;
      }
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    // Measured after trimming, with the blanks that join the words counted in.
    if (text.size() > QUERY_LINE_CHARS) {
      error = "the query line '" + text + "' is longer than 30 characters";
      return false;
    }
    l.text = text;
  }
  return true;
}

}  // namespace qf
