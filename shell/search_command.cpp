#include "shell/search_command.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>

#include "catalogue/catalogue.h"
#include "format/char_class.h"
#include "format/user_text.h"
#include "search/docset_ops.h"
#include "search/evaluate.h"
#include "search/index_files.h"
#include "search/run_query.h"
#include "shell/search_context.h"

namespace qf {

namespace {

constexpr std::size_t QUERY_LINE_CHARS = 30;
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
  std::vector<ContextLine> context;  // with --context: its lines where the words stand
};

struct DatabaseOutcome {
  int database = 0;
  std::string error;  // the database could not be searched
  std::vector<LineOutcome> lines;
  int total = 0;
  std::vector<TitleOutcome> titles;  // at most the limit of them
  int unlisted = 0;                  // titles past the limit
};

// What a search keeps from one query to the next: the open index and the query's work. Its
// room is taken once, so that a stream of queries runs in the same memory.
struct Searcher {
  IndexState index;
  QueryWork work;
  QueryOutcome found;
};

struct SearchOptions {
  IndexKind kind = IndexKind::words;
  std::string database;  // "" the first, "all" every one
  bool json = false;
  bool from_input = false;
  bool context = false;   // the lines of each document where the words stand
  bool colour = false;    // the hits marked in colour (standard output is a terminal)
  long limit = -1;        // at most this many titles (-1: all)
};

// The titles of the documents found, in document order, from their title entries (read in a
// few large reads), up to the limit; a document without one is counted but not listed, as in
// the title list.
void list_titles(Catalogue& c, const DocSet& found, long limit, DatabaseOutcome& out) {
  for (CatalogueDocument& doc : c.documents(found)) {
    if (limit >= 0 && static_cast<long>(out.titles.size()) >= limit) ++out.unlisted;
    else out.titles.push_back({std::move(doc.name), std::move(doc.title), {}});
  }
}

// The query evaluated as the search screen evaluates it, line by line, then combined from the
// top. A line the screen refuses (a message) takes part with no documents.
DatabaseOutcome search_database(ToolDisc& disc, Searcher& searcher, int database, const SearchOptions& options,
                                const std::vector<ToolQueryLine>& lines, bool with_titles) {
  const IndexKind kind = options.kind;
  DatabaseOutcome out;
  out.database = database;
  disc.choose(database);
  const std::string& code = disc.catalogue().database(database).code;
  IndexState& index = searcher.index;
  reset_index(index);
  if (open_index(index, disc.dos(), postings_path(code, kind), dictionary_path(code, kind)) != 0) {
    // An index whose files are not there is missing; one that is there but cannot be read says why.
    out.error = index_fault(index);
    if (out.error.empty())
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
  const bool context = with_titles && options.context;
  run_query(index, kind, query, disc.excluded(), searcher.work, searcher.found,
            context ? QueryTerms::gather : QueryTerms::skip);
  close_index(index);
  // A line whose words could not be read, or that were checked against a list of excluded words
  // that could not be read whole, found nothing that can be told: no counts, the reason.
  if (!disc.excluded().fault().empty()) {
    out.error = disc.excluded().fault();
    return out;
  }
  if (!found.fault.empty()) {
    out.error = found.fault;
    return out;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const LineResult& r = found.lines[i];
    LineOutcome o{lines[i], r.found() ? r.count : 0, r.found() ? std::string() : trimmed(evaluation_message(r)),
                  std::max(0, found.combined[i]), excluded_expansions(kind, lines[i].text, disc.excluded())};
    out.lines.push_back(std::move(o));
  }
  out.total = out.lines.empty() ? 0 : out.lines.back().combined;
  if (!with_titles) return out;
  list_titles(disc.catalogue(), found.documents, options.limit, out);
  if (context) {
    // The words marked as the viewer marks them after this search.
    const Highlighter highlighter(found.term_count, &found.terms);
    for (TitleOutcome& t : out.titles)
      for_each_context_line(disc.store(), t.name, highlighter, [&t](const ContextLine& l) { t.context.push_back(l); });
  }
  return out;
}

std::string padded(std::string s, std::size_t width) {
  if (s.size() < width) s.resize(width, ' ');
  return s;
}

// Like padded, it never cuts: a message longer than its column pushes the rest of the row to the
// right.
std::string right(const std::string& s, std::size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

std::string documents_text(int n) {
  if (n == 0) return "No documents found";
  return std::to_string(n) + (n == 1 ? " document" : " documents");
}

std::string text_of(ToolDisc& disc, const DatabaseOutcome& o, IndexKind kind, bool with_titles, bool colour) {
  const DatabaseEntry& e = disc.catalogue().database(o.database);
  std::string out = disc_text(e.code) + ": " + disc_text(e.title) + " (" + std::string(index_kind_name(kind)) + ")\n";
  for (std::size_t i = 0; i < o.lines.size(); ++i) {
    const LineOutcome& l = o.lines[i];
    out += padded(query_operator_name(l.line.op, static_cast<int>(i)), 4) + " " + padded(l.line.text, QUERY_LINE_CHARS) + " " +
           right(l.message.empty() ? std::to_string(l.count) : l.message, 20) + " " +
           right(std::to_string(l.combined), 8) + "\n";
    if (!l.excluded.empty()) {
      out += "     left out as excluded:";
      for (std::size_t w = 0; w < l.excluded.size(); ++w) out += (w == 0 ? " " : ", ") + disc_text(l.excluded[w]);
      out += "\n";
    }
  }
  out += documents_text(o.total) + "\n";
  if (!with_titles) return out;
  for (const TitleOutcome& t : o.titles) {
    out += disc_text(padded(t.name, 12)) + "  " + disc_text(t.title) + "\n";
    for (const ContextLine& l : t.context) out += context_line_text(l, colour);
  }
  if (o.unlisted > 0) out += "and " + std::to_string(o.unlisted) + (o.unlisted == 1 ? " more title\n" : " more titles\n");
  return out;
}

std::string json_of(ToolDisc& disc, const DatabaseOutcome& o, IndexKind kind, bool context) {
  const DatabaseEntry& e = disc.catalogue().database(o.database);
  std::string out = "{\"database\": " + disc_json(e.code) + ", \"index\": \"" + std::string(index_kind_name(kind)) +
                    "\", \"lines\": [";
  for (std::size_t i = 0; i < o.lines.size(); ++i) {
    const LineOutcome& l = o.lines[i];
    if (i > 0) out += ", ";
    out += "{\"line\": " + host_json(l.line.text) + ", \"operator\": \"" + query_operator_name(l.line.op, static_cast<int>(i)) +
           "\", \"count\": " + std::to_string(l.count) +
           ", \"message\": " + (l.message.empty() ? std::string("null") : json_string(l.message)) +
           ", \"combined\": " + std::to_string(l.combined) + ", \"excluded_words\": [";
    for (std::size_t w = 0; w < l.excluded.size(); ++w) out += (w == 0 ? "" : ", ") + disc_json(l.excluded[w]);
    out += "]}";
  }
  out += "], \"titles\": [";
  for (std::size_t i = 0; i < o.titles.size(); ++i) {
    if (i > 0) out += ", ";
    const TitleOutcome& t = o.titles[i];
    out += "{\"name\": " + disc_json(t.name) + ", \"title\": " + disc_json(t.title);
    if (context) {
      out += ", \"context\": [";
      for (std::size_t k = 0; k < t.context.size(); ++k) out += (k == 0 ? "" : ", ") + context_line_json(t.context[k]);
      out += "]";
    }
    out += "}";
  }
  return out + "]}";
}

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
    const DatabaseOutcome r = search_database(disc, searcher, d, o, lines, !all || o.json);
    if (!r.error.empty()) {
      out.error("search", r.error);
      continue;
    }
    searched = true;
    found = found || r.total > 0;
    if (o.json) {
      json += (json.empty() ? "" : ", ") + json_of(disc, r, o.kind, o.context);
    } else {
      text += (text.empty() ? "" : "\n") + text_of(disc, r, o.kind, !all, o.colour);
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

std::string search_command_usage() {
  return "Usage: qf search [--disc DISC] [--database CODE|all] [--index words|authors|subjects|titles]\n"
         "                 [--json] [--context] [--limit N] [--] LINE [and|or|not|off LINE]...\n"
         "       qf search [options] --queries -\n"
         "Searches a database of the disc as the search screen does and prints each query line's\n"
         "count (or the screen's message for it), the combined counts from the top, and the titles\n"
         "found with their document names.\n"
         "\n"
         "  --disc DISC       the disc: a folder, a disc image (.iso, .cue, .chd, .ccd, .toc, .nrg, .mds)\n"
         "                    or a CD-ROM drive (default: the demo disc)\n"
         "  --database CODE   the database of that code (default: the disc's first); 'all' searches\n"
         "                    every database and prints the counts of each\n"
         "  --index NAME      words (default), authors, subjects or titles\n"
         "  --json            one JSON object per query (an array of them with --database all)\n"
         "  --context         under each title, the lines of the document where the words stand\n"
         "                    (as qf show numbers them), the hits marked as the viewer marks them,\n"
         "                    in grep's colours on a terminal\n"
         "  --limit N         list at most N titles (the counts are all of them)\n"
         "  --queries -       read the queries from standard input, one a line\n"
         "\n"
         "The words up to the next operator form one query line (at most 30 characters, at most 7\n"
         "lines); quote a line to search a phrase that holds the word and, or, not or off. A\n"
         "double-quoted run, on the command line (qf search '\"still waters\"') as in a query read\n"
         "with --queries, is one word and never an operator. The first word is always a query\n"
         "line's (qf search and searches the word and), and -- ends the options (qf search --\n"
         "--json searches --json). With --queries, empty lines and lines beginning with # are\n"
         "passed over; a line over 512 characters ends the input with status 2.\n"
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
  if (!split_tool_args(args, {"--database", "--index", "--queries", "--limit"}, {"--json", "--context"}, a, error))
    return usage_error(error);
  if (a.help) {
    out.out = search_command_usage();
    return out;
  }
  SearchOptions o;
  o.colour = host.colour;
  for (const auto& [name, value] : a.options) {
    if (name == "--json") {
      o.json = true;
    } else if (name == "--context") {
      o.context = true;
    } else if (name == "--limit") {
      if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos)
        return usage_error("--limit takes a number of titles (0 or more)");
      o.limit = std::stol(value);
    } else if (name == "--database") {
      std::string lower = value;
      for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      o.database = lower == "all" ? "all" : value;
    } else if (name == "--index") {
      const std::optional<IndexKind> kind = index_kind_named(value);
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
    // A double-quoted run in an argument is one word and never an operator, as in a line of
    // --queries (qf search '"still waters"' is the phrase); an argument without one is a word
    // as the shell gave it, blanks and all (qf search "bread and wine").
    std::vector<QueryToken> tokens;
    for (const std::string& w : a.operands) {
      if (w.find('"') == std::string::npos) tokens.push_back({w, false});
      else if (!tokenize_query_line(w, tokens, error)) return usage_error(error + " in " + host_text(w));
    }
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
  bool every_found = true, any_error = false, any_query = false, catalogue_said = false;
  const auto run = [&](const std::vector<ToolQueryLine>& lines) {
    any_query = true;
    const int r = search_query(disc, *searcher, o, lines, out);
    if (r < 0) any_error = true;
    // The titles of the documents found come from the catalogue: one that cannot be read whole
    // is said once.
    if (!catalogue_said && !disc.catalogue().fault().empty()) {
      out.error("search", disc.catalogue().fault());
      catalogue_said = any_error = true;
    }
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
