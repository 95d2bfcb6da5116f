#include "shell/search_command.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>

#include "catalogue/catalogue.h"
#include "format/user_text.h"
#include "search/docset_ops.h"
#include "search/evaluate.h"
#include "search/index_files.h"
#include "search/run_query.h"

namespace qf {

namespace {

constexpr std::size_t QUERY_LINE_CHARS = 30;
constexpr const char* OPERATOR_NAMES[] = {"and", "or", "not", "off", "use"};

const char* operator_name(QueryOperator op, int line) {
  return line == 0 || op == QueryOperator::NONE ? "use" : OPERATOR_NAMES[static_cast<std::size_t>(op)];
}

std::optional<QueryOperator> operator_of(std::string_view word) {
  std::string w(word);
  for (char& c : w) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  if (w == "and") return QueryOperator::AND;
  if (w == "or") return QueryOperator::OR;
  if (w == "not") return QueryOperator::NOT;
  if (w == "off") return QueryOperator::OFF;
  return std::nullopt;
}

// "words" or "word", and so on.
std::optional<IndexKind> index_kind_of(std::string_view name) {
  for (int k = 0; k < INDEX_KINDS; ++k) {
    const std::string_view n = index_kind_name(static_cast<IndexKind>(k));
    if (name == n || name == n.substr(0, n.size() - 1)) return static_cast<IndexKind>(k);
  }
  return std::nullopt;
}

std::string trimmed(std::string_view s) {
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

struct LineOutcome {
  ToolQueryLine line;
  int count = 0;
  std::string message;  // the screen's message, without its padding; empty when the line found documents
  int combined = 0;
  std::vector<std::string> excluded;  // the excluded words its wildcard's expansion left out
};

struct TitleOutcome {
  std::string name;
  std::string title;
};

struct DatabaseOutcome {
  int database = 0;
  std::string error;  // the database could not be searched
  std::vector<LineOutcome> lines;
  int total = 0;
  std::vector<TitleOutcome> titles;
};

// What a search keeps from one query to the next: the open index and the query's work. Its
// room is taken once, so that a stream of queries runs in the same memory.
struct Searcher {
  IndexState index;
  QueryWork work;
  QueryOutcome found;
};

// The titles of the documents found, in document order, from their title entries; a document
// without one is counted but not listed, as in the title list.
std::vector<TitleOutcome> titles_of(Catalogue& c, const DocSet& found) {
  std::vector<TitleOutcome> out;
  for (CatalogueDocument& doc : c.documents(found)) out.push_back({std::move(doc.name), std::move(doc.title)});
  return out;
}

// The query evaluated as the search screen evaluates it, line by line, then combined from the
// top. A line the screen refuses (a message) takes part with no documents.
DatabaseOutcome search_database(ToolDisc& disc, Searcher& searcher, int database, IndexKind kind,
                                const std::vector<ToolQueryLine>& lines, bool with_titles) {
  DatabaseOutcome out;
  out.database = database;
  disc.choose(database);
  const std::string& code = disc.catalogue().database(database).code;
  IndexState& index = searcher.index;
  reset_index(index);
  if (open_index(index, disc.dos(), postings_path(code, kind), dictionary_path(code, kind)) != 0) {
    out.error = "the database " + disc_text(code) + " has no " + std::string(index_kind_name(kind)) + " index";
    return out;
  }
  SearchCriteria query;
  query.operators.fill(QueryOperator::NONE);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    query.lines[i] = lines[i].text;
    query.operators[i] = i == 0 ? QueryOperator::OR : lines[i].op;
  }
  const QueryOutcome& found = searcher.found;
  run_query(index, kind, query, disc.excluded(), searcher.work, searcher.found);
  close_index(index);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const LineResult& r = found.lines[i];
    LineOutcome o{lines[i], r.found() ? r.count : 0, r.found() ? std::string() : trimmed(evaluation_message(r)),
                  std::max(0, found.combined[i]), excluded_expansions(kind, lines[i].text, disc.excluded())};
    out.lines.push_back(std::move(o));
  }
  out.total = out.lines.empty() ? 0 : out.lines.back().combined;
  if (with_titles) out.titles = titles_of(disc.catalogue(), found.documents);
  return out;
}

std::string padded(std::string s, std::size_t width) {
  if (s.size() < width) s.resize(width, ' ');
  return s;
}

std::string right(const std::string& s, std::size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

std::string documents_text(int n) {
  if (n == 0) return "No documents found";
  return std::to_string(n) + (n == 1 ? " document" : " documents");
}

std::string text_of(ToolDisc& disc, const DatabaseOutcome& o, IndexKind kind, bool with_titles) {
  const DatabaseEntry& e = disc.catalogue().database(o.database);
  std::string out = disc_text(e.code) + ": " + disc_text(e.title) + " (" + std::string(index_kind_name(kind)) + ")\n";
  for (std::size_t i = 0; i < o.lines.size(); ++i) {
    const LineOutcome& l = o.lines[i];
    out += padded(operator_name(l.line.op, static_cast<int>(i)), 4) + " " + padded(l.line.text, QUERY_LINE_CHARS) + " " +
           right(l.message.empty() ? std::to_string(l.count) : l.message, 20) + " " +
           right(std::to_string(l.combined), 8) + "\n";
    if (!l.excluded.empty()) {
      out += "     left out as excluded:";
      for (std::size_t w = 0; w < l.excluded.size(); ++w) out += (w == 0 ? " " : ", ") + disc_text(l.excluded[w]);
      out += "\n";
    }
  }
  out += documents_text(o.total) + "\n";
  if (with_titles)
    for (const TitleOutcome& t : o.titles) out += disc_text(padded(t.name, 12)) + "  " + disc_text(t.title) + "\n";
  return out;
}

std::string json_of(ToolDisc& disc, const DatabaseOutcome& o, IndexKind kind) {
  const DatabaseEntry& e = disc.catalogue().database(o.database);
  std::string out = "{\"database\": " + disc_json(e.code) + ", \"index\": \"" + std::string(index_kind_name(kind)) +
                    "\", \"lines\": [";
  for (std::size_t i = 0; i < o.lines.size(); ++i) {
    const LineOutcome& l = o.lines[i];
    if (i > 0) out += ", ";
    out += "{\"line\": " + host_json(l.line.text) + ", \"operator\": \"" + operator_name(l.line.op, static_cast<int>(i)) +
           "\", \"count\": " + std::to_string(l.count) +
           ", \"message\": " + (l.message.empty() ? std::string("null") : json_string(l.message)) +
           ", \"combined\": " + std::to_string(l.combined) + ", \"excluded_words\": [";
    for (std::size_t w = 0; w < l.excluded.size(); ++w) out += (w == 0 ? "" : ", ") + disc_json(l.excluded[w]);
    out += "]}";
  }
  out += "], \"titles\": [";
  for (std::size_t i = 0; i < o.titles.size(); ++i) {
    if (i > 0) out += ", ";
    out += "{\"name\": " + disc_json(o.titles[i].name) + ", \"title\": " + disc_json(o.titles[i].title) + "}";
  }
  return out + "]}";
}

struct SearchOptions {
  IndexKind kind = IndexKind::words;
  std::string database;  // "" the first, "all" every one
  bool json = false;
  bool from_input = false;
};

// One query: its output, and whether it found documents (-1 when no database could be searched).
int search_query(ToolDisc& disc, Searcher& searcher, const SearchOptions& o, const std::vector<ToolQueryLine>& lines,
                 ToolOutput& out) {
  const Catalogue& c = disc.catalogue();
  std::vector<int> databases;
  if (o.database == "all") {
    for (int i = 0; i < c.database_count(); ++i) databases.push_back(i);
  } else {
    databases.push_back(o.database.empty() ? 0 : c.find_database(o.database));
  }
  const bool all = o.database == "all";
  bool found = false;
  bool searched = false;
  std::string text, json;
  for (const int d : databases) {
    const DatabaseOutcome r = search_database(disc, searcher, d, o.kind, lines, !all || o.json);
    if (!r.error.empty()) {
      out.error("search", r.error);
      continue;
    }
    searched = true;
    found = found || r.total > 0;
    if (o.json) {
      json += (json.empty() ? "" : ", ") + json_of(disc, r, o.kind);
    } else {
      text += (text.empty() ? "" : "\n") + text_of(disc, r, o.kind, !all);
    }
  }
  if (o.json) {
    if (searched) out.out += (all ? "[" + json + "]" : json) + "\n";
  } else {
    out.out += text;
  }
  if (!searched) return -1;
  return found ? 1 : 0;
}

}  // namespace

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
    if (text.size() > QUERY_LINE_CHARS) {
      error = "the query line '" + text + "' is longer than 30 characters";
      return false;
    }
    l.text = text;
  }
  return true;
}

std::string search_command_usage() {
  return "Usage: qf search [--disc DISC] [--database CODE|all] [--index words|authors|subjects|titles]\n"
         "                 [--json] [--] LINE [and|or|not|off LINE]...\n"
         "       qf search [options] --queries -\n"
         "Searches a database of the disc as the search screen does and prints each query line's\n"
         "count (or the screen's message for it), the combined counts from the top, and the titles\n"
         "found with their document names.\n"
         "\n"
         "  --disc DISC       the disc: a folder, an .iso image, a .cue sheet or a .chd image (default: the demo disc)\n"
         "  --database CODE   the database of that code (default: the disc's first); 'all' searches\n"
         "                    every database and prints the counts of each\n"
         "  --index NAME      words (default), authors, subjects or titles\n"
         "  --json            one JSON object per query (an array of them with --database all)\n"
         "  --queries -       read the queries from standard input, one a line\n"
         "\n"
         "The words up to the next operator form one query line (at most 30 characters, at most 7\n"
         "lines); quote a line to search a phrase that holds the word and, or, not or off. The\n"
         "first word is always a query line's (qf search and searches the word and), and -- ends\n"
         "the options (qf search -- --json searches --json). In a query read with --queries, a\n"
         "double-quoted run is one word and never an operator; empty lines and lines beginning\n"
         "with # are passed over; a line over 512 characters ends the input with status 2.\n"
         "Exit status: 0 when documents were found (by every query read), 1 when none, 2 on a\n"
         "usage or disc error.\n";
}

ToolOutput run_search_command(const std::vector<std::string>& args, const ToolHost& host) {
  ToolOutput out;
  ToolArgs a;
  std::string error;
  auto usage_error = [&](const std::string& message) {
    out.error("search", message);
    out.code = TOOL_USAGE_ERROR;
    return out;
  };
  if (!split_tool_args(args, {"--database", "--index", "--queries"}, {"--json"}, a, error)) return usage_error(error);
  if (a.help) {
    out.out = search_command_usage();
    return out;
  }
  SearchOptions o;
  for (const auto& [name, value] : a.options) {
    if (name == "--json") {
      o.json = true;
    } else if (name == "--database") {
      std::string lower = value;
      for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      o.database = lower == "all" ? "all" : value;
    } else if (name == "--index") {
      const std::optional<IndexKind> kind = index_kind_of(value);
      if (!kind) return usage_error("--index takes words, authors, subjects or titles");
      o.kind = *kind;
    } else if (name == "--queries") {
      if (value != "-") return usage_error("--queries takes - (the queries on standard input)");
      o.from_input = true;
    }
  }
  std::vector<ToolQueryLine> given;
  if (o.from_input) {
    if (!a.operands.empty()) return usage_error("query lines are given either as arguments or with --queries -");
  } else {
    std::vector<QueryToken> tokens;
    for (const std::string& w : a.operands) tokens.push_back({w, false});
    if (!parse_tool_query(tokens, given, error)) return usage_error(error + " (see qf search --help)");
  }

  ToolDisc disc;
  if (!open_tool_disc(a, host, disc, "search", out)) return out;
  if (!o.database.empty() && o.database != "all" && disc.catalogue().find_database(o.database) < 0) {
    std::string codes;
    for (int i = 0; i < disc.catalogue().database_count(); ++i)
      codes += std::string(codes.empty() ? "" : ", ") + disc_text(disc.catalogue().database(i).code);
    return usage_error("the disc has no database " + o.database + " (it has " + codes + ")");
  }

  const auto searcher = std::make_unique<Searcher>();
  bool every_found = true, any_error = false, any_query = false;
  const auto run = [&](const std::vector<ToolQueryLine>& lines) {
    any_query = true;
    const int r = search_query(disc, *searcher, o, lines, out);
    if (r < 0) any_error = true;
    if (r <= 0) every_found = false;
    if (host.flush) host.flush(out);
  };
  if (!o.from_input) {
    run(given);
  } else if (host.read_line) {
    // One query at a time, each printed before the next is read: an endless stream of queries
    // takes no more memory than one, and a line with no end is refused at its limit.
    std::string line;
    for (int line_number = 1;; ++line_number) {
      const InputLine got = host.read_line(line, QUERY_INPUT_LINE_MAX);
      if (got == InputLine::end) break;
      if (got == InputLine::too_long) {
        out.error("search", "standard input, line " + std::to_string(line_number) + ": longer than " +
                                std::to_string(QUERY_INPUT_LINE_MAX) + " characters; the rest of the input is not read");
        any_error = true;
        break;
      }
      const std::string t = trimmed(line);
      if (t.empty() || t == "\r" || t[0] == '#') continue;
      std::vector<QueryToken> tokens;
      std::vector<ToolQueryLine> lines;
      if (!tokenize_query_line(line, tokens, error) || !parse_tool_query(tokens, lines, error)) {
        out.error("search", "standard input, line " + std::to_string(line_number) + ": " + error);
        any_error = true;
        continue;
      }
      run(lines);
    }
  }
  out.code = any_error ? TOOL_USAGE_ERROR : every_found && any_query ? TOOL_FOUND : TOOL_NONE_FOUND;
  return out;
}

}  // namespace qf
