// The search benchmark: the program's query evaluation (the search engine alone: the parser,
// evaluate_line and combine_lines over the disc's index files, read through the platform's
// DOS services; no screen) against SQLite FTS5 (detail=full) on the same documents, and the
// index build of both.
//
// At its first run it builds, under QF_BENCH_DATA, two discs from the King James Bible (the
// text comes from the `bible` program of Debian's bible-kjv): one document per chapter
// (1189 documents) and exactly 20000 documents of consecutive whole verses. The FTS5 tables
// are built afresh at every run (that build is timed). The queries are chosen from the text
// by fixed rules, so that every run and every machine asks the same.
//
// The goals, checked at the end of a run (which then exits with status 1, naming what missed):
// every ratio, warm and cold, at most MAX_RATIO, and the peak memory of the search session
// below MAX_SESSION_KB.
//
// Usage: qf_search_bench [--reps N] [--skip-memory]
//        qf_search_bench --profile|--profile-cold "QUERY LINE" chapters|verses   (one line, many
//        times, for a profiler, on the index open or opened afresh each time; the discs must
//        have been built by an earlier run)
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_state.h"
#include "platform/file.h"
#include "platform/screenless_dos.h"
#include "search/docset_ops.h"
#include "search/evaluate.h"
#include "search/index_files.h"
#include "search/query_parse.h"
#include "search/run_query.h"
#include "tools/qfmkdisc/builder.h"
#include "tools/qfmkdisc/index_words.h"
#include "tools/qfmkdisc/index_writer.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* DATABASE_CODE = "KJV";

constexpr double MAX_RATIO = 0.3;          // qf's median over FTS5's, warm and cold
constexpr double MAX_BUILD_RATIO = 0.7;    // the disc build over FTS5's build of its file with content
constexpr long MAX_SESSION_KB = 8 * 1024;  // peak resident size of the headless search session

const char* const BOOKS[66] = {
    "Genesis", "Exodus", "Leviticus", "Numbers", "Deuteronomy", "Joshua", "Judges", "Ruth", "1 Samuel", "2 Samuel",
    "1 Kings", "2 Kings", "1 Chronicles", "2 Chronicles", "Ezra", "Nehemiah", "Esther", "Job", "Psalms", "Proverbs",
    "Ecclesiastes", "Song of Solomon", "Isaiah", "Jeremiah", "Lamentations", "Ezekiel", "Daniel", "Hosea", "Joel",
    "Amos", "Obadiah", "Jonah", "Micah", "Nahum", "Habakkuk", "Zephaniah", "Haggai", "Zechariah", "Malachi",
    "Matthew", "Mark", "Luke", "John", "Acts", "Romans", "1 Corinthians", "2 Corinthians", "Galatians", "Ephesians",
    "Philippians", "Colossians", "1 Thessalonians", "2 Thessalonians", "1 Timothy", "2 Timothy", "Titus", "Philemon",
    "Hebrews", "James", "1 Peter", "2 Peter", "1 John", "2 John", "3 John", "Jude", "Revelation"};

// The writer each book is traditionally given, as "Surname, First" for the author index.
const char* const WRITERS[66] = {
    "Moses, Prophet", "Moses, Prophet", "Moses, Prophet", "Moses, Prophet", "Moses, Prophet", "Joshua, Leader",
    "Samuel, Prophet", "Samuel, Prophet", "Samuel, Prophet", "Samuel, Prophet", "Jeremiah, Prophet",
    "Jeremiah, Prophet", "Ezra, Scribe", "Ezra, Scribe", "Ezra, Scribe", "Nehemiah, Governor", "Mordecai, Elder",
    "Job, Elder", "David, King", "Solomon, King", "Solomon, King", "Solomon, King", "Isaiah, Prophet",
    "Jeremiah, Prophet", "Jeremiah, Prophet", "Ezekiel, Prophet", "Daniel, Prophet", "Hosea, Prophet",
    "Joel, Prophet", "Amos, Prophet", "Obadiah, Prophet", "Jonah, Prophet", "Micah, Prophet", "Nahum, Prophet",
    "Habakkuk, Prophet", "Zephaniah, Prophet", "Haggai, Prophet", "Zechariah, Prophet", "Malachi, Prophet",
    "Matthew, Apostle", "Mark, Evangelist", "Luke, Physician", "John, Apostle", "Luke, Physician", "Paul, Apostle",
    "Paul, Apostle", "Paul, Apostle", "Paul, Apostle", "Paul, Apostle", "Paul, Apostle", "Paul, Apostle",
    "Paul, Apostle", "Paul, Apostle", "Paul, Apostle", "Paul, Apostle", "Paul, Apostle", "Paul, Apostle",
    "Paul, Apostle", "James, Apostle", "Peter, Apostle", "Peter, Apostle", "John, Apostle", "John, Apostle",
    "John, Apostle", "Jude, Apostle", "John, Apostle"};

struct Verse {
  int book = 0;  // 0-65
  int chapter = 0;
  int verse = 0;
  std::string text;
};

struct Doc {
  std::string title, author, subject;
  std::vector<std::string> body;
};

std::vector<Verse> load_verses() {
  std::vector<Verse> verses;
  FILE* in = popen("bible -f Gen1:1-Rev22:21", "r");
  if (!in) return verses;
  char line[4096];
  std::string abbr;
  int book = -1;
  while (std::fgets(line, sizeof line, in)) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    const std::size_t blank = s.find(' ');
    if (blank == std::string::npos) continue;
    const std::string ref = s.substr(0, blank);
    std::size_t i = std::isdigit(static_cast<unsigned char>(ref[0])) ? 1 : 0;
    while (i < ref.size() && std::isalpha(static_cast<unsigned char>(ref[i]))) ++i;
    const std::string a = ref.substr(0, i);
    if (a != abbr) {
      abbr = a;
      ++book;
    }
    Verse v;
    v.book = book;
    std::sscanf(ref.c_str() + i, "%d:%d", &v.chapter, &v.verse);
    v.text = s.substr(blank + 1);
    verses.push_back(std::move(v));
  }
  pclose(in);
  return verses;
}

std::vector<Doc> chapter_docs(const std::vector<Verse>& verses) {
  std::vector<Doc> docs;
  for (std::size_t i = 0; i < verses.size(); ++i) {
    const Verse& v = verses[i];
    if (i == 0 || v.book != verses[i - 1].book || v.chapter != verses[i - 1].chapter) {
      Doc d;
      d.title = std::string(BOOKS[v.book]) + " " + std::to_string(v.chapter);
      d.author = WRITERS[v.book];
      d.subject = BOOKS[v.book];
      docs.push_back(std::move(d));
    }
    docs.back().body.push_back(std::to_string(v.verse) + " " + v.text);
  }
  return docs;
}

std::vector<Doc> verse_docs(const std::vector<Verse>& verses, std::size_t count) {
  std::vector<Doc> docs;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t from = k * verses.size() / count, to = (k + 1) * verses.size() / count;
    const Verse& v = verses[from];
    Doc d;
    const Verse& last = verses[to - 1];
    d.title = std::string(BOOKS[v.book]) + " " + std::to_string(v.chapter) + ":" + std::to_string(v.verse);
    if (last.book != v.book) d.title += " - " + std::string(BOOKS[last.book]) + " ";
    else if (to - from > 1) d.title += "-";
    if (last.book != v.book || last.chapter != v.chapter) d.title += std::to_string(last.chapter) + ":";
    if (to - from > 1) d.title += std::to_string(last.verse);
    d.author = WRITERS[v.book];
    d.subject = BOOKS[v.book];
    for (std::size_t i = from; i < to; ++i) d.body.push_back(std::to_string(verses[i].verse) + " " + verses[i].text);
    docs.push_back(std::move(d));
  }
  return docs;
}

void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

fs::path source_of(const fs::path& disc) { return disc.string() + ".source"; }

// A disc source: the documents in parts of at most 150 under one contents heading each.
void write_source(const fs::path& src, const std::vector<Doc>& docs) {
  fs::remove_all(src);
  write_text(src / "disc.txt", "database: kjv\n");
  write_text(src / "kjv/database.txt", std::string("code: ") + DATABASE_CODE + "\ntitle: The King James Bible\nkind: text\nprefix: KJ\n");
  std::string contents;
  for (std::size_t i = 0; i < docs.size(); ++i) {
    if (i % 150 == 0) contents += "Part " + std::to_string(i / 150 + 1) + "\n";
    char name[32];
    std::snprintf(name, sizeof name, "d/%05zu.txt", i);
    contents += std::string("    doc: ") + name + "\n";
    std::string text = "Title: " + docs[i].title + "\nAuthor: " + docs[i].author + "\nSubject: " + docs[i].subject + "\n\n";
    for (const std::string& l : docs[i].body) text += l + "\n";
    write_text(src / "kjv" / name, text);
  }
  write_text(src / "kjv/contents.txt", contents);
}

bool build_disc(const fs::path& disc, const std::vector<Doc>& docs, std::string& error) {
  const fs::path src = source_of(disc);
  if (!fs::exists(src / "kjv/contents.txt")) write_source(src, docs);
  if (fs::exists(disc / "MENUTEXT.IDX")) return true;
  return qfmkdisc::build_disc(src, disc, {}, error) == 0;
}

// A document of the source folder as FTS5's loader reads it: the header fields, then the text.
Doc read_source_document(const fs::path& path) {
  Doc d;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    if (header) {
      if (line.empty()) header = false;
      else if (line.starts_with("Title: ")) d.title = line.substr(7);
      else if (line.starts_with("Author: ")) d.author = line.substr(8);
      else if (line.starts_with("Subject: ")) d.subject = line.substr(9);
      continue;
    }
    d.body.push_back(line);
  }
  return d;
}

std::vector<qfmkdisc::IndexDocument> index_documents(const std::vector<Doc>& docs) {
  std::vector<qfmkdisc::IndexDocument> out;
  for (std::size_t i = 0; i < docs.size(); ++i) {
    qfmkdisc::IndexDocument d;
    d.number = static_cast<unsigned>(i);
    char name[32];
    std::snprintf(name, sizeof name, "KJ%05zu.TXT", i);
    d.name = name;
    d.body = docs[i].body;
    d.author = docs[i].author;
    d.subject = docs[i].subject;
    d.title = docs[i].title;
    out.push_back(std::move(d));
  }
  return out;
}

std::string body_text(const Doc& d) {
  std::string s;
  for (const std::string& l : d.body) {
    s += l;
    s += '\n';
  }
  return s;
}

// --- FTS5 -------------------------------------------------------------------------------

// FTS5 as its users set it up for speed: one table per field (as the program has one index
// per field, so that no column filter walks position lists), merged into one segment by
// 'optimize' after the load, counts by SELECT count(*), statements prepared once and reused.
// The tables the queries ask are built in memory and written to a file, which the queries read
// through connections of their own, so that a fresh connection can be timed too.
constexpr const char* FTS_TABLES[4] = {"body", "authors", "subjects", "titles"};

void exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "fts5: %s: %s\n", sql.c_str(), error ? error : "?");
    sqlite3_free(error);
  }
}

enum class FtsContent { stored, none };

// Loads the documents into the four tables of `db` and merges each into one segment. With
// `prefixed`, the body is also indexed with a prefix index of two and three characters (table
// body_prefix), as a user who asks for wildcards sets it up.
void fill_fts(sqlite3* db, const std::vector<Doc>& docs, FtsContent content, bool prefixed) {
  const std::string options = content == FtsContent::none ? ", content='', detail=full" : ", detail=full";
  for (const char* t : FTS_TABLES) exec(db, std::string("CREATE VIRTUAL TABLE ") + t + " USING fts5(t" + options + ")");
  if (prefixed) exec(db, "CREATE VIRTUAL TABLE body_prefix USING fts5(t, prefix='2 3', detail=full)");
  exec(db, "BEGIN");
  for (const char* t : FTS_TABLES) {
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, (std::string("INSERT INTO ") + t + "(rowid, t) VALUES (?, ?)").c_str(), -1, &ins, nullptr);
    for (std::size_t i = 0; i < docs.size(); ++i) {
      const std::string text = t == FTS_TABLES[0] ? body_text(docs[i])
                               : t == FTS_TABLES[1] ? docs[i].author
                               : t == FTS_TABLES[2] ? docs[i].subject
                                                    : docs[i].title;
      sqlite3_bind_int64(ins, 1, static_cast<sqlite3_int64>(i));
      sqlite3_bind_text(ins, 2, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
  }
  if (prefixed) {
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO body_prefix(rowid, t) VALUES (?, ?)", -1, &ins, nullptr);
    for (std::size_t i = 0; i < docs.size(); ++i) {
      const std::string text = body_text(docs[i]);
      sqlite3_bind_int64(ins, 1, static_cast<sqlite3_int64>(i));
      sqlite3_bind_text(ins, 2, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
  }
  exec(db, "COMMIT");
  for (const char* t : FTS_TABLES) exec(db, std::string("INSERT INTO ") + t + "(" + t + ") VALUES('optimize')");
  if (prefixed) exec(db, "INSERT INTO body_prefix(body_prefix) VALUES('optimize')");
}

// Builds the four tables in memory (see fill_fts).
sqlite3* build_fts(const std::vector<Doc>& docs, FtsContent content = FtsContent::stored, bool prefixed = false) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  fill_fts(db, docs, content, prefixed);
  return db;
}

// The documents of a disc's source, each read from its file as FTS5's loader reads it.
std::vector<Doc> read_source_documents(const fs::path& src, std::size_t count) {
  std::vector<Doc> docs;
  docs.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "kjv/d/%05zu.txt", i);
    docs.push_back(read_source_document(src / name));
  }
  return docs;
}

// The build FTS5 does for a disc's source in memory: each document read from its file, then
// loaded; the database is never written.
sqlite3* build_fts_from_source(const fs::path& src, std::size_t count, FtsContent content) {
  return build_fts(read_source_documents(src, count), content);
}

// The build FTS5 does for a disc's source as its users bulk-load a database file: no journal,
// no syncs, a large cache, the documents read from their files, loaded and merged, and the
// file closed, so that everything the database holds has been written to it.
void build_fts_file_from_source(const fs::path& src, std::size_t count, FtsContent content, const fs::path& file) {
  fs::remove(file);
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  exec(db, "PRAGMA journal_mode=OFF");
  exec(db, "PRAGMA synchronous=OFF");
  exec(db, "PRAGMA cache_size=-262144");  // 256 MB: the whole database stays in the cache
  fill_fts(db, read_source_documents(src, count), content, false);
  sqlite3_close(db);
}

struct FtsQuery {
  std::string table;
  std::string match;
  int cap = 0;  // the phrase cap: the first 1000 documents, as the program keeps them
};

std::string count_sql(const FtsQuery& q) {
  if (q.cap > 0)
    return "SELECT count(*) FROM (SELECT rowid FROM " + q.table + " WHERE " + q.table + " MATCH ?1 LIMIT " +
           std::to_string(q.cap) + ")";
  return "SELECT count(*) FROM " + q.table + " WHERE " + q.table + " MATCH ?1";
}

class Fts {
 public:
  explicit Fts(const std::string& path) {
    sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
    exec(db_, "PRAGMA mmap_size=268435456");
    exec(db_, "PRAGMA cache_size=-65536");
  }
  ~Fts() {
    for (auto& [sql, st] : statements_) sqlite3_finalize(st);
    sqlite3_close(db_);
  }
  Fts(const Fts&) = delete;
  Fts& operator=(const Fts&) = delete;
  // The number of documents that match; -1 on an error.
  int count(const FtsQuery& q) {
    sqlite3_stmt* st = statement(count_sql(q));
    sqlite3_bind_text(st, 1, q.match.c_str(), -1, SQLITE_STATIC);
    const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    if (n < 0) std::fprintf(stderr, "fts5: %s: %s\n", q.match.c_str(), sqlite3_errmsg(db_));
    sqlite3_reset(st);
    return n;
  }
  // The documents that match, in document order (capped as the count is).
  std::vector<int> documents(const FtsQuery& q) {
    std::string sql = "SELECT rowid FROM " + q.table + " WHERE " + q.table + " MATCH ?1 ORDER BY rowid";
    if (q.cap > 0) sql += " LIMIT " + std::to_string(q.cap);
    sqlite3_stmt* st = statement(sql);
    sqlite3_bind_text(st, 1, q.match.c_str(), -1, SQLITE_STATIC);
    std::vector<int> out;
    while (sqlite3_step(st) == SQLITE_ROW) out.push_back(sqlite3_column_int(st, 0));
    sqlite3_reset(st);
    return out;
  }

 private:
  sqlite3_stmt* statement(const std::string& sql) {
    sqlite3_stmt*& st = statements_[sql];
    if (!st) sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    return st;
  }
  sqlite3* db_ = nullptr;
  std::map<std::string, sqlite3_stmt*> statements_;
};

// A user's first search with FTS5: a fresh connection, its statement prepared, one count.
// Only that is timed: the connection is closed afterwards, by the caller.
struct FtsCold {
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  int count(const std::string& path, const FtsQuery& q) {
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const std::string sql = count_sql(q);
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    sqlite3_bind_text(st, 1, q.match.c_str(), -1, SQLITE_STATIC);
    return sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
  }
  void close() {
    sqlite3_finalize(st);
    sqlite3_close(db);
    st = nullptr;
    db = nullptr;
  }
};

// --- The program's search ---------------------------------------------------------------

struct Line {
  qf::QueryOperator op;
  std::string text;
};

struct Query {
  std::string name;
  qf::IndexKind kind = qf::IndexKind::words;
  std::vector<Line> lines;
  FtsQuery fts;
  bool same_words = true;  // both engines cut every word of the question alike
  // The question holds a word the database excludes (or a wildcard that expands to one): the
  // program refuses it or leaves those keys out, FTS5 answers it. Shown, never in the goals.
  bool comparable = true;
  qf::SearchCriteria criteria = {};  // the lines as the search screen holds them (with_criteria)
};

// The query with its lines as the search screen holds them: their texts and operators.
Query with_criteria(Query q) {
  q.criteria.operators.fill(qf::QueryOperator::NONE);
  for (std::size_t i = 0; i < q.lines.size(); ++i) {
    q.criteria.lines[i] = q.lines[i].text;
    q.criteria.operators[i] = i == 0 ? qf::QueryOperator::OR : q.lines[i].op;
  }
  return q;
}

// The program's search over the disc's files, through the DOS services over a folder.
struct Engine {
  qf::platform::ScreenlessDos dos;
  qf::IndexState index;
  qf::QueryWork work;
  qf::ExcludedWords excluded;
  qf::QueryOutcome found;  // of the last run
  qf::LineResult failure;  // the first line that failed, in the last run
  explicit Engine(const fs::path& disc) {
    dos.map_drive('C', disc, true);
    dos.select_drive('C');
    qf::load_excluded_words(dos, excluded, DATABASE_CODE);
  }
  int open(qf::IndexKind kind) {
    qf::reset_index(index);
    return qf::open_index(index, dos, qf::postings_path(DATABASE_CODE, kind), qf::dictionary_path(DATABASE_CODE, kind));
  }
  // Evaluates every line and combines them from the top, as the search screen does; -1 when a
  // line fails.
  int run(const Query& q) {
    qf::run_query(index, q.kind, q.criteria, excluded, work, found);
    for (std::size_t i = 0; i < q.lines.size(); ++i) {
      if (found.lines[i].failed()) {
        failure = found.lines[i];
        return -1;
      }
    }
    return qf::count_documents(found.documents);
  }
};

// --- Choosing the queries from the text --------------------------------------------------

struct Vocabulary {
  std::map<std::string, int> df;         // documents of each word (as the index writer cuts it)
  std::set<std::string> excluded;
  // The pieces of the words that hold inner punctuation ("lord's", "beth-el"): FTS5 takes
  // them as words of their own, the program does not.
  std::set<std::string> joined;
  bool agree(const std::string& w) const { return !joined.count(w); }
  bool agree_on_prefix(const std::string& prefix) const {
    const auto j = joined.lower_bound(prefix);
    return j == joined.end() || j->compare(0, prefix.size(), prefix) != 0;
  }
  bool plain(const std::string& w) const {  // a word that FTS5 cuts the same way
    if (w.size() < 2 || excluded.count(w)) return false;
    return std::all_of(w.begin(), w.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
  }
};

std::vector<std::string> words_of(const Doc& d) {
  std::vector<std::string> out;
  for (const std::string& l : d.body)
    qfmkdisc::split_words(l, [&](std::string_view w) {
      std::string s(w);
      for (char& c : s) c = qfmkdisc::lower_ascii(c);
      out.push_back(s);
    });
  return out;
}

Vocabulary vocabulary(const std::vector<Doc>& docs) {
  Vocabulary v;
  for (const Doc& d : docs) {
    std::set<std::string> seen;
    for (const std::string& w : words_of(d)) seen.insert(w);
    for (const std::string& w : seen) ++v.df[w];
  }
  for (const auto& [w, n] : v.df) {
    if (n > static_cast<int>(qfmkdisc::INDEX_MAX_KEY_DOCUMENTS)) v.excluded.insert(w);
    if (std::all_of(w.begin(), w.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); })) continue;
    std::string piece;
    for (const char c : w + " ") {
      if (std::isalnum(static_cast<unsigned char>(c))) {
        piece += c;
      } else if (!piece.empty()) {
        v.joined.insert(piece);
        piece.clear();
      }
    }
  }
  return v;
}

// The run counted most often (the first of them in order on a tie).
std::vector<std::string> most_frequent(const std::map<std::vector<std::string>, int>& count) {
  std::vector<std::string> best;
  int best_n = 0;
  for (const auto& [p, c] : count)
    if (c > best_n) {
      best_n = c;
      best = p;
    }
  return best;
}

// The most frequent run of n plain words, counted over all documents.
std::vector<std::string> top_phrase(const std::vector<Doc>& docs, const Vocabulary& v, std::size_t n) {
  std::map<std::vector<std::string>, int> count;
  for (const Doc& d : docs) {
    const std::vector<std::string> w = words_of(d);
    for (std::size_t i = 0; i + n <= w.size(); ++i) {
      bool ok = true;
      for (std::size_t k = 0; k < n && ok; ++k) ok = v.plain(w[i + k]);
      if (ok) ++count[std::vector<std::string>(w.begin() + static_cast<long>(i), w.begin() + static_cast<long>(i + n))];
    }
  }
  return most_frequent(count);
}

std::string join(const std::vector<std::string>& w, const std::string& sep = " ") {
  std::string s;
  for (std::size_t i = 0; i < w.size(); ++i) s += (i ? sep : "") + w[i];
  return s;
}

// The most frequent run of three plain words in which one word is rare (in at most 2% of the
// documents) and the other two are among the 30 most frequent: the phrase check's hard case,
// where the common words' lists are long and few of their documents are candidates.
std::vector<std::string> rare_among_common(const std::vector<Doc>& docs, const Vocabulary& v,
                                           const std::set<std::string>& common) {
  std::map<std::vector<std::string>, int> count;
  const int rare_below = static_cast<int>(docs.size() / 50);
  for (const Doc& d : docs) {
    const std::vector<std::string> w = words_of(d);
    for (std::size_t i = 0; i + 3 <= w.size(); ++i) {
      int rare = 0, usual = 0;
      for (std::size_t k = 0; k < 3; ++k) {
        if (!v.plain(w[i + k])) break;
        if (common.count(w[i + k])) ++usual;
        else if (v.df.at(w[i + k]) <= rare_below) ++rare;
      }
      if (rare == 1 && usual == 2) ++count[{w[i], w[i + 1], w[i + 2]}];
    }
  }
  return most_frequent(count);
}

std::vector<Query> choose_queries(const std::vector<Doc>& docs, const Vocabulary& v) {
  std::vector<std::pair<int, std::string>> by_df;
  for (const auto& [w, n] : v.df)
    if (v.plain(w)) by_df.push_back({n, w});
  std::sort(by_df.begin(), by_df.end(), [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
  const std::string w1 = by_df[0].second, w2 = by_df[1].second, w3 = by_df[2].second;
  std::set<std::string> common;
  for (std::size_t i = 0; i < 30 && i < by_df.size(); ++i) common.insert(by_df[i].second);
  std::string rare;
  for (auto it = by_df.rbegin(); it != by_df.rend(); ++it)
    if (it->first == 2) {
      rare = it->second;
      break;
    }
  // The three-letter prefix with the most keys, below the 100 expansions a query may hold.
  std::map<std::string, int> prefixes;
  std::set<std::string> spoilt;  // prefixes of an excluded word: the two would not count alike
  for (const auto& [w, n] : v.df) {
    if (w.size() < 3 || !std::isalpha(static_cast<unsigned char>(w[0]))) continue;
    if (v.excluded.count(w)) spoilt.insert(w.substr(0, 3));
    else ++prefixes[w.substr(0, 3)];
  }
  for (const std::string& pre : spoilt) prefixes.erase(pre);
  std::string prefix;
  int prefix_n = 0;
  for (const auto& [pre, n] : prefixes)
    if (n < 100 && n > prefix_n) {
      prefix_n = n;
      prefix = pre;
    }
  // "?": the keys l?ve, which FTS5 has no operator for: it is given them spelt out.
  std::vector<std::string> qmark;
  for (const auto& [w, n] : v.df)
    if (w.size() == 4 && w[0] == 'l' && w.substr(2) == "ve" && !v.excluded.count(w)) qmark.push_back(w);
  // The author of the most documents (by surname, as a user types an author line).
  std::map<std::string, int> by_author;
  for (const Doc& d : docs) {
    std::string surname = d.author.substr(0, d.author.find(','));
    for (char& c : surname) c = qfmkdisc::lower_ascii(c);
    ++by_author[surname];
  }
  std::string author;
  for (const auto& [a, n] : by_author)
    if (author.empty() || n > by_author[author]) author = a;

  using qf::QueryOperator;
  std::vector<Query> q;
  auto words = [&](const std::string& name, std::vector<Line> lines, const std::string& match, int cap = 0) {
    Query query{name, qf::IndexKind::words, std::move(lines), {"body", match, cap}, true};
    for (const Line& l : query.lines) {
      std::istringstream in(l.text);
      for (std::string w; in >> w;)
        if (w[0] != '[') query.same_words = query.same_words && v.agree(w);
    }
    q.push_back(query);
  };
  auto phrase = [&](const std::string& name, const std::vector<std::string>& p) {
    if (p.empty()) return;
    for (const std::string& w : p)
      if (v.excluded.count(w)) return;  // the program refuses it: no comparison
    words(name + " (`" + join(p) + "`)", {{QueryOperator::OR, join(p)}}, "\"" + join(p) + "\"", qf::MAX_PHRASE_RESULTS);
  };
  words("common word", {{QueryOperator::OR, w1}}, w1);
  words("rare word", {{QueryOperator::OR, rare}}, rare);
  words("AND of 2 lines", {{QueryOperator::OR, w1}, {QueryOperator::AND, w2}}, w1 + " AND " + w2);
  words("AND of 3 lines", {{QueryOperator::OR, w1}, {QueryOperator::AND, w2}, {QueryOperator::AND, w3}},
        w1 + " AND " + w2 + " AND " + w3);
  words("OR", {{QueryOperator::OR, w2}, {QueryOperator::OR, w3}}, w2 + " OR " + w3);
  words("NOT of two large lines", {{QueryOperator::OR, w1}, {QueryOperator::NOT, w2}}, w1 + " NOT " + w2);
  phrase("phrase of 2", top_phrase(docs, v, 2));
  phrase("phrase of 3", top_phrase(docs, v, 3));
  phrase("phrase of 4", top_phrase(docs, v, 4));
  phrase("phrase of 6", top_phrase(docs, v, 6));
  phrase("rare among common", rare_among_common(docs, v, common));
  phrase("named phrase", {"in", "the", "beginning"});
  phrase("named phrase", {"thou", "shalt", "surely"});
  words("proximity of two common words", {{QueryOperator::OR, w1 + " [3] " + w2}}, "NEAR(" + w1 + " " + w2 + ", 2)");
  words("wildcard " + prefix + "*", {{QueryOperator::OR, prefix + "*"}}, prefix + "*");
  q.back().same_words = v.agree_on_prefix(prefix);
  q.back().fts.table = "body_prefix";  // FTS5 with its prefix index
  words("pattern l?ve", {{QueryOperator::OR, "l?ve"}}, join(qmark, " OR "));
  q.back().same_words = std::all_of(qmark.begin(), qmark.end(), [&](const std::string& w) { return v.agree(w); });
  q.push_back(
      {"most frequent author", qf::IndexKind::authors, {{QueryOperator::OR, author}}, {"authors", author, 0}, true});

  // What the program cannot answer as FTS5 does: the words in more than 4095 documents.
  if (!v.excluded.empty()) {
    auto not_comparable = [&](const std::string& name, const std::string& line, const std::string& match, int cap = 0) {
      words(name, {{QueryOperator::OR, line}}, match, cap);
      q.back().comparable = false;
    };
    std::string top_excluded;
    for (const std::string& w : v.excluded)
      if (top_excluded.empty() || v.df.at(w) > v.df.at(top_excluded)) top_excluded = w;
    not_comparable("excluded word", top_excluded, top_excluded);
    // The most frequent run of two words of which one is excluded, and the named phrases.
    std::map<std::vector<std::string>, int> count;
    for (const Doc& d : docs) {
      const std::vector<std::string> w = words_of(d);
      for (std::size_t i = 0; i + 2 <= w.size(); ++i) {
        const bool plain_pair = v.agree(w[i]) && v.agree(w[i + 1]) && w[i].size() > 1 && w[i + 1].size() > 1;
        if (plain_pair && (v.excluded.count(w[i]) + v.excluded.count(w[i + 1])) == 1) ++count[{w[i], w[i + 1]}];
      }
    }
    const std::vector<std::string> pair = most_frequent(count);
    if (!pair.empty())
      not_comparable("phrase with an excluded word", join(pair), "\"" + join(pair) + "\"", qf::MAX_PHRASE_RESULTS);
    for (const std::vector<std::string>& named : {std::vector<std::string>{"in", "the", "beginning"},
                                                   std::vector<std::string>{"thou", "shalt", "surely"}})
      if (std::any_of(named.begin(), named.end(), [&](const std::string& w) { return v.excluded.count(w) > 0; }))
        not_comparable("named phrase, an excluded word", join(named), "\"" + join(named) + "\"", qf::MAX_PHRASE_RESULTS);
    // A wildcard whose expansions hold an excluded word: the prefix of most keys among those.
    std::string spoilt_prefix;
    int spoilt_n = 0;
    for (const std::string& pre : spoilt) {
      int n = 0;
      for (auto it = v.df.lower_bound(pre); it != v.df.end() && it->first.compare(0, 3, pre) == 0; ++it) ++n;
      if (n < 100 && n > spoilt_n) {
        spoilt_n = n;
        spoilt_prefix = pre;
      }
    }
    if (!spoilt_prefix.empty()) {
      not_comparable("wildcard with excluded expansions", spoilt_prefix + "*", spoilt_prefix + "*");
      q.back().fts.table = "body_prefix";
    }
    // "wom?n": woman and women, one of them excluded; FTS5 is given both spelt out.
    std::vector<std::string> womn;
    for (const auto& [w, n] : v.df)
      if (w.size() == 5 && w.starts_with("wom") && w[4] == 'n') womn.push_back(w);
    if (std::any_of(womn.begin(), womn.end(), [&](const std::string& w) { return v.excluded.count(w) > 0; }))
      not_comparable("pattern with excluded expansions", "wom?n", join(womn, " OR "));
  }
  return q;
}

template <class F>
double seconds(F&& f) {
  const auto t0 = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::string show_time(double s) {
  char buf[32];
  if (s < 1e-3) std::snprintf(buf, sizeof buf, "%7.1f us", s * 1e6);
  else if (s < 1) std::snprintf(buf, sizeof buf, "%7.2f ms", s * 1e3);
  else std::snprintf(buf, sizeof buf, "%7.2f s ", s);
  return buf;
}

// The words of a document as FTS5 cuts them: runs of letters and digits.
std::vector<std::string> fts_words_of(const Doc& d) {
  std::vector<std::string> out;
  std::string w;
  for (const std::string& l : d.body)
    for (const char c : l + " ") {
      if (std::isalnum(static_cast<unsigned char>(c))) {
        w += qfmkdisc::lower_ascii(c);
      } else if (!w.empty()) {
        out.push_back(w);
        w.clear();
      }
    }
  return out;
}

// Whether a one-line question of plain words (a phrase, or two words and a proximity) holds
// in a document cut into these words.
bool line_holds(const std::string& line, const std::vector<std::string>& words) {
  std::vector<std::string> q;
  int near = -1;
  std::istringstream in(line);
  for (std::string t; in >> t;) {
    if (t[0] == '[') near = std::atoi(t.c_str() + 1);
    else q.push_back(t);
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (near < 0) {
      std::size_t k = 0;
      while (k < q.size() && i + k < words.size() && words[i + k] == q[k]) ++k;
      if (k == q.size()) return true;
    } else if (q.size() == 2 && words[i] == q[0]) {
      for (std::size_t j = i >= static_cast<std::size_t>(near) ? i - static_cast<std::size_t>(near) : 0;
           j <= i + static_cast<std::size_t>(near) && j < words.size(); ++j)
        if (words[j] == q[1]) return true;
    }
  }
  return false;
}

// Where the two engines' documents differ on a one-line phrase or proximity question: whether
// every difference is the cutting of the words (the question holds in each document as each
// engine cuts it, and not as the other does).
bool differences_are_cutting(const Query& q, const std::vector<Doc>& docs, const std::vector<int>& ours,
                             const std::vector<int>& theirs) {
  if (q.kind != qf::IndexKind::words || q.lines.size() != 1 || q.fts.cap > 0) return false;
  std::vector<int> differing;
  std::set_symmetric_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(), std::back_inserter(differing));
  for (const int d : differing) {
    const bool in_ours = std::binary_search(ours.begin(), ours.end(), d);
    const Doc& doc = docs[static_cast<std::size_t>(d)];
    if (line_holds(q.lines[0].text, words_of(doc)) != in_ours) return false;
    if (line_holds(q.lines[0].text, fts_words_of(doc)) == in_ours) return false;
  }
  return true;
}

std::string lines_of(const Query& q) {
  std::string lines;
  for (std::size_t i = 0; i < q.lines.size(); ++i) {
    static const char* const ops[] = {"AND ", "OR ", "NOT ", "OFF "};
    if (i) lines += " " + std::string(ops[static_cast<int>(q.lines[i].op)]);
    lines += q.lines[i].text;
  }
  return lines;
}

// Returns the number of questions where the two engines should have agreed and did not; the
// rows whose ratio is above the goal are added to `slow`.
int run_disc(const std::string& label, const fs::path& disc, const std::vector<Doc>& docs, int reps,
             std::vector<std::string>& slow) {
  std::printf("\n== %s: %zu documents ==\n", label.c_str(), docs.size());
  const Vocabulary v = vocabulary(docs);
  std::printf("words excluded (in more than 4095 documents): %zu\n", v.excluded.size());

  // The build: the disc builder making the whole disc from its source folder (documents,
  // catalogue and the four indexes, every file written) against FTS5 loading the same
  // documents from the same files into its four tables and writing its database file, with
  // their content stored and without. The goal is taken against the file with content: both
  // sides then end with everything they built on the disk. FTS5 in memory, which writes
  // nothing, is shown beside it, and the index writer alone against FTS5 from memory.
  const fs::path src = source_of(disc);
  const fs::path scratch = disc.string() + ".build";
  const fs::path fts_file = disc.string() + ".build.fts5";
  const std::vector<qfmkdisc::IndexDocument> idocs = index_documents(docs);
  std::vector<double> ours_disc, ours_one_job, fts_content, fts_contentless, fts_memory_content,
      fts_memory_contentless, ours_index, fts_memory;
  qfmkdisc::BuildOptions one_job;
  one_job.jobs = 1;
  for (int r = 0; r < 3; ++r) {
    std::string error;
    for (auto [options, times] : {std::pair{qfmkdisc::BuildOptions{}, &ours_disc}, std::pair{one_job, &ours_one_job}}) {
      fs::remove_all(scratch);
      times->push_back(seconds([&] { qfmkdisc::build_disc(src, scratch, options, error); }));
    }
    for (auto [content, times] : {std::pair{FtsContent::stored, &fts_content}, std::pair{FtsContent::none, &fts_contentless}}) {
      times->push_back(seconds([&] { build_fts_file_from_source(src, docs.size(), content, fts_file); }));
    }
    fs::remove(fts_file);
    for (auto [content, times] : {std::pair{FtsContent::stored, &fts_memory_content},
                                  std::pair{FtsContent::none, &fts_memory_contentless}}) {
      sqlite3* built = nullptr;
      times->push_back(seconds([&] { built = build_fts_from_source(src, docs.size(), content); }));
      sqlite3_close(built);
    }
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    std::vector<std::string> excluded;
    ours_index.push_back(seconds([&] { qfmkdisc::write_indexes(scratch, idocs, {}, excluded, error); }));
    sqlite3* built = nullptr;
    fts_memory.push_back(seconds([&] { built = build_fts(docs); }));
    sqlite3_close(built);
  }
  fs::remove_all(scratch);
  const double build_ratio = median(ours_disc) / median(fts_content);
  std::printf("disc build from its source (documents, catalogue, indexes): qf %s (%u jobs; %s with one); FTS5 writing "
              "its file from the same files %s with content (ratio %.2f; one job %.2f), %s contentless (ratio %.2f)\n",
              show_time(median(ours_disc)).c_str(), qfmkdisc::default_jobs(), show_time(median(ours_one_job)).c_str(),
              show_time(median(fts_content)).c_str(), build_ratio, median(ours_one_job) / median(fts_content),
              show_time(median(fts_contentless)).c_str(), median(ours_disc) / median(fts_contentless));
  std::printf("FTS5 in memory from the same files, nothing written: %s with content (ratio %.2f), %s contentless "
              "(ratio %.2f)\n",
              show_time(median(fts_memory_content)).c_str(), median(ours_disc) / median(fts_memory_content),
              show_time(median(fts_memory_contentless)).c_str(), median(ours_disc) / median(fts_memory_contentless));
  std::printf("index writer alone from memory (FTS5 with its optimize, content stored): qf %s, FTS5 %s, ratio %.2f\n",
              show_time(median(ours_index)).c_str(), show_time(median(fts_memory)).c_str(),
              median(ours_index) / median(fts_memory));
  if (build_ratio > MAX_BUILD_RATIO) {
    char row[160];
    std::snprintf(row, sizeof row, "%s: disc build against FTS5 writing its file with content, ratio %.2f (at most %.1f)",
                  label.c_str(), build_ratio, MAX_BUILD_RATIO);
    slow.push_back(row);
  }

  const std::string fts_path = disc.string() + ".fts5";
  fs::remove(fts_path);
  {
    sqlite3* built = build_fts(docs, FtsContent::stored, true);
    exec(built, "VACUUM INTO '" + fts_path + "'");
    sqlite3_close(built);
  }
  Fts fts(fts_path);
  Engine engine(disc);
  std::printf("%-52s %-36s %5s %5s %-14s %9s %9s %5s %9s %9s %5s\n", "query", "lines", "qf", "FTS5", "same", "qf warm",
              "FTS5 warm", "ratio", "qf cold", "FTS5 cold", "ratio");
  int disagreements = 0;
  std::optional<qf::IndexKind> open_kind;
  for (const Query& chosen : choose_queries(docs, v)) {
    const Query q = with_criteria(chosen);
    if (q.kind != open_kind) {
      if (engine.open(q.kind) != 0) {
        std::printf("cannot open the %s index\n", std::string(qf::index_kind_name(q.kind)).c_str());
        return disagreements + 1;
      }
      open_kind = q.kind;
    }
    // Same question, same answer: the documents of both, compared where both cut the words
    // alike (FTS5 takes "lord's" as "lord" and "s", the program as one word).
    const int ours_n = engine.run(q);
    std::vector<int> ours_docs;
    for (int d = 0; d < qf::MAX_DOCUMENTS; ++d)
      if (engine.found.documents.has(d)) ours_docs.push_back(d);
    const std::vector<int> fts_docs = fts.documents(q.fts);
    const int fts_n = fts.count(q.fts);
    const bool same = ours_docs == fts_docs && fts_n == static_cast<int>(fts_docs.size());
    // "words": the documents differ where the engines cut the words apart (FTS5 "lord's" as
    // "lord" and "s"), in the question's words or, for a proximity, in the words between.
    const bool cutting = !same && (!q.same_words || differences_are_cutting(q, docs, ours_docs, fts_docs));
    const char* verdict = !q.comparable ? "not comparable" : same ? "yes" : cutting ? "words" : "NO";
    if (q.comparable && !same && !cutting) ++disagreements;

    std::vector<double> ours, theirs, ours_cold, theirs_cold;
    for (int r = 0; r < reps; ++r) {
      ours.push_back(seconds([&] { engine.run(q); }));
      theirs.push_back(seconds([&] { fts.count(q.fts); }));
    }
    // A user's first search: the program opening the disc (its excluded words) and the index
    // afresh, FTS5 opening a fresh connection and preparing its statement; nothing else on
    // either side (FTS5's close comes after the clock stops).
    for (int r = 0; r < reps; ++r) {
      ours_cold.push_back(seconds([&] {
        Engine fresh(disc);
        fresh.open(q.kind);
        fresh.run(q);
      }));
      FtsCold first;
      theirs_cold.push_back(seconds([&] { first.count(fts_path, q.fts); }));
      first.close();
    }
    const double warm = median(ours) / median(theirs), cold = median(ours_cold) / median(theirs_cold);
    for (const auto& [column, ratio] : {std::pair{"warm", warm}, std::pair{"cold", cold}}) {
      if (ratio <= MAX_RATIO || !q.comparable) continue;
      char row[160];
      std::snprintf(row, sizeof row, "%s: %s, %s ratio %.2f", label.c_str(), q.name.c_str(), column, ratio);
      slow.push_back(row);
    }
    // A refused line shows what the program says instead of a count.
    const std::string ours_count = ours_n >= 0 ? std::to_string(ours_n) : engine.failure.describe();
    std::printf("%-52s %-36s %5s %5d %-14s %9s %9s %5.2f %9s %9s %5.2f\n", q.name.c_str(), lines_of(q).substr(0, 36).c_str(),
                ours_count.c_str(), fts_n, verdict, show_time(median(ours)).c_str(), show_time(median(theirs)).c_str(), warm,
                show_time(median(ours_cold)).c_str(), show_time(median(theirs_cold)).c_str(), cold);
  }
  // What the search screen recomputes after a commit: the combined counts of all seven lines.
  qf::QueryOperators ops{qf::QueryOperator::OR,  qf::QueryOperator::AND, qf::QueryOperator::OR, qf::QueryOperator::NOT,
                         qf::QueryOperator::AND, qf::QueryOperator::OR,  qf::QueryOperator::OFF};
  std::vector<double> redraw;
  for (int r = 0; r < reps; ++r)
    redraw.push_back(seconds([&] { qf::combine_lines(engine.work.line_docs, ops, engine.found.documents); }));
  std::printf("combination after a commit (combined counts of 7 lines): %s\n", show_time(median(redraw)).c_str());
  return disagreements;
}

// Peak memory of a headless qf run on the disc with that key script, in KB (-1 when it cannot
// be measured). The peak is taken by /usr/bin/time: a child's peak as the kernel reports it to
// its parent also counts the memory of the process it was started from, which here is this
// benchmark.
long peak_memory_kb(const fs::path& disc, const std::string& keys) {
  const std::string d = disc.string();
  const std::string home = (disc.parent_path() / "home").string();
  const std::string report = (disc.parent_path() / "peak.txt").string();
  fs::create_directories(home);
  fs::remove(report);
  std::vector<std::string> args{"/usr/bin/time", "-f", "%M", "-o", report, QF_EXECUTABLE, "--headless", "--disc", d,
                                "--home", home, "--keys", keys};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::printf("peak memory: /usr/bin/time is missing (package time)\n");
    return -1;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::printf("peak memory: the headless qf run failed (status %d)\n", status);
    return -1;
  }
  long kb = -1;
  std::ifstream(report) >> kb;
  return kb;
}

// The search session's peak and, for comparison, that of the program waiting at its first
// screen; false when the session misses the goal or cannot be measured.
bool measure_memory(const fs::path& disc) {
  // Accept the licence, search the words index for the common word and an AND line, list the
  // titles, page through them to the end and back, and read three documents with F3.
  std::string keys = "Enter Enter which Enter Enter but Enter F10";
  for (int i = 0; i < 60; ++i) keys += " PgDn";
  keys += " End Home Enter F3 F3 F3 Esc Esc Esc Esc";
  const long session = peak_memory_kb(disc, keys), first = peak_memory_kb(disc, "");
  if (session < 0 || first < 0) return false;
  std::printf("peak memory of a headless qf run (search, title list, paging, three documents): %.1f MB "
              "(at its first screen: %.1f MB; goal: below %.1f MB)\n",
              static_cast<double>(session) / 1024.0, static_cast<double>(first) / 1024.0,
              static_cast<double>(MAX_SESSION_KB) / 1024.0);
  return session < MAX_SESSION_KB;
}

}  // namespace

int main(int argc, char** argv) {
  // One query, many times, for a profiler; --profile-cold opens the index afresh each time.
  if (argc == 4 && (!std::strcmp(argv[1], "--profile") || !std::strcmp(argv[1], "--profile-cold"))) {
    const bool cold = !std::strcmp(argv[1], "--profile-cold");
    Engine e(fs::path(QF_BENCH_DATA) / argv[3]);
    e.open(qf::IndexKind::words);
    const Query q = with_criteria({"profile", qf::IndexKind::words, {{qf::QueryOperator::OR, argv[2]}}, {}, true});
    int n = 0;
    for (int i = 0; i < 2000; ++i) {
      if (cold) {
        // As the benchmark's cold column: the disc and the index opened afresh.
        Engine fresh(fs::path(QF_BENCH_DATA) / argv[3]);
        fresh.open(qf::IndexKind::words);
        n += fresh.run(q);
        continue;
      }
      n += e.run(q);
    }
    std::printf("%d\n", n);
    return 0;
  }
  int reps = 21;
  bool memory = true;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--reps") && i + 1 < argc) reps = std::max(1, std::atoi(argv[++i]));
    if (!std::strcmp(argv[i], "--skip-memory")) memory = false;
  }
  const std::vector<Verse> verses = load_verses();
  if (verses.size() < 31000) {
    std::fprintf(stderr, "qf_search_bench: the King James text is missing (install bible-kjv)\n");
    return 1;
  }
  const fs::path data = QF_BENCH_DATA;
  const std::vector<Doc> chapters = chapter_docs(verses);
  const std::vector<Doc> pieces = verse_docs(verses, 20000);
  std::string error;
  const fs::path chapter_disc = data / "chapters", verse_disc = data / "verses";
  const double build1 = seconds([&] { build_disc(chapter_disc, chapters, error); });
  if (!error.empty()) {
    std::fprintf(stderr, "qf_search_bench: %s\n", error.c_str());
    return 1;
  }
  const double build2 = seconds([&] { build_disc(verse_disc, pieces, error); });
  if (!error.empty()) {
    std::fprintf(stderr, "qf_search_bench: %s\n", error.c_str());
    return 1;
  }
  std::printf("discs in %s (made in %.1f s and %.1f s; kept for later runs)\n", data.c_str(), build1, build2);
  std::printf("medians of %d runs of each query, qf and FTS5 taking turns; warm: the index open and used\n"
              "before; cold: opened afresh for the query (FTS5: a fresh connection)\n", reps);
  std::vector<std::string> slow;
  int disagreements = run_disc("one document per chapter", chapter_disc, chapters, reps, slow);
  disagreements += run_disc("20000 documents of whole verses", verse_disc, pieces, reps, slow);
  const bool memory_met = !memory || measure_memory(verse_disc);
  if (disagreements > 0) std::printf("%d questions where the engines cut the words alike gave different documents\n", disagreements);
  for (const std::string& row : slow) std::printf("goal missed (ratio at most %.1f): %s\n", MAX_RATIO, row.c_str());
  if (!memory_met)
    std::printf("goal missed: the search session's peak memory is not below %.1f MB\n",
                static_cast<double>(MAX_SESSION_KB) / 1024.0);
  if (disagreements > 0 || !slow.empty() || !memory_met) return 1;
  if (memory)
    std::printf("every goal met: every ratio at most %.1f, the search session's peak memory below %.1f MB\n",
                MAX_RATIO, static_cast<double>(MAX_SESSION_KB) / 1024.0);
  else
    std::printf("every ratio at most %.1f (memory not measured)\n", MAX_RATIO);
  return 0;
}
