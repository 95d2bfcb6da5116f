// The search benchmark: the program's query evaluation (the search engine alone: the parser,
// evaluate_line and combine_lines over the disc's index files, read through the platform's
// DOS services; no screen) against SQLite FTS5 (detail=full) on the same documents, and the
// disc build of both.
//
// At its first run it builds, under QF_BENCH_DATA, three discs from the King James Bible (the
// text comes from the `bible` program of Debian's bible-kjv): one document per chapter (1189
// documents), exactly 20000 documents of consecutive whole verses, and 20000 documents of 5 KB
// of consecutive verses each (100 MB, where 341 words are excluded). The FTS5 file of each is
// kept beside it while its documents stay the same. The queries are chosen from the text by
// fixed rules, so that every run and every machine asks the same; on the 100 MB disc the rules
// are also applied without passing over excluded words (the "typical" rows).
//
// Each query is timed warm, cold from the page cache and cold from the device (both sides'
// files dropped from the page cache with posix_fadvise before each run), and a floor reader of
// the program's own files (exact extents, read-ahead off, each round asked for at once) is
// timed from the device beside it.
//
// The goals, checked at the end of a run (which then exits with status 1, naming what missed):
// every ratio in each column at most MAX_RATIO, the device column within MAX_FLOOR_RATIO of the
// floor, the build of the 100 MB source within MAX_BUILD_ONE_RATIO of FTS5's on one thread and
// MAX_BUILD_ALL_RATIO on every core (the smaller discs' builds are shown beside it), and the
// peak memory of the search session below MAX_SESSION_KB.
//
// Usage: qf_search_bench [--reps N] [--skip-memory]
//        qf_search_bench --profile|--profile-cold "QUERY LINE" chapters|verses|large [RUNS]   (one line,
//        many times, for a profiler, on the index open or opened afresh each time; the discs must
//        have been built by an earlier run)
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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
#include <thread>
#include <utility>
#include <vector>

#include "bench/start_program.h"
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_state.h"
#include "platform/file.h"
#include "platform/screenless_dos.h"
#include "platform/folder_dos.h"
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

constexpr double MAX_RATIO = 0.25;            // qf's median over FTS5's, in each of the three columns
constexpr double MAX_FLOOR_RATIO = 1.3;       // qf cold from the device over the floor reader's
constexpr double MAX_BUILD_ONE_RATIO = 0.8;   // the disc build on one thread over FTS5's build of its file
constexpr double MAX_BUILD_ALL_RATIO = 0.25;  // the same on every core (FTS5: a table a thread)
constexpr long MAX_SESSION_KB = 8 * 1024;     // peak resident size of the headless search session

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

// `count` documents of at least `bytes` of consecutive verses each, the first verse of each
// `count`th of the way through the text: a disc of count x bytes, whose documents overlap.
constexpr std::size_t LARGE_DOCUMENT_BYTES = 5000;
std::vector<Doc> window_docs(const std::vector<Verse>& verses, std::size_t count, std::size_t bytes) {
  std::vector<Doc> docs;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t from = k * verses.size() / count;
    const Verse& v = verses[from];
    Doc d;
    d.title = std::string(BOOKS[v.book]) + " " + std::to_string(v.chapter) + ":" + std::to_string(v.verse) + " on";
    d.author = WRITERS[v.book];
    d.subject = BOOKS[v.book];
    std::size_t size = 0;
    for (std::size_t i = from; size < bytes; i = (i + 1) % verses.size()) {
      d.body.push_back(std::to_string(verses[i].verse) + " " + verses[i].text);
      size += d.body.back().size() + 1;
    }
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

// The options of a table: the body with a prefix index of two and three characters, as a user
// who asks for wildcards sets it up.
std::string fts_table_options(const char* table, FtsContent content) {
  std::string options = content == FtsContent::none ? ", content='', detail=full" : ", detail=full";
  if (table == FTS_TABLES[0]) options += ", prefix='2 3'";
  return options;
}

std::string fts_text(const char* table, const Doc& d) {
  return table == FTS_TABLES[0] ? body_text(d) : table == FTS_TABLES[1] ? d.author : table == FTS_TABLES[2] ? d.subject : d.title;
}

// Loads the documents into one table of `db` and merges it into one segment.
void fill_fts_table(sqlite3* db, const char* t, const std::vector<Doc>& docs, FtsContent content) {
  exec(db, std::string("CREATE VIRTUAL TABLE ") + t + " USING fts5(t" + fts_table_options(t, content) + ")");
  exec(db, "BEGIN");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, (std::string("INSERT INTO ") + t + "(rowid, t) VALUES (?, ?)").c_str(), -1, &ins, nullptr);
  for (std::size_t i = 0; i < docs.size(); ++i) {
    const std::string text = fts_text(t, docs[i]);
    sqlite3_bind_int64(ins, 1, static_cast<sqlite3_int64>(i));
    sqlite3_bind_text(ins, 2, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  exec(db, "COMMIT");
  exec(db, std::string("INSERT INTO ") + t + "(" + t + ") VALUES('optimize')");
}

// Loads the documents into the four tables of `db`.
void fill_fts(sqlite3* db, const std::vector<Doc>& docs, FtsContent content) {
  for (const char* t : FTS_TABLES) fill_fts_table(db, t, docs, content);
}

// Builds the four tables in memory (see fill_fts).
sqlite3* build_fts(const std::vector<Doc>& docs, FtsContent content = FtsContent::stored) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  fill_fts(db, docs, content);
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
sqlite3* open_bulk_file(const fs::path& file) {
  fs::remove(file);
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  exec(db, "PRAGMA journal_mode=OFF");
  exec(db, "PRAGMA synchronous=OFF");
  exec(db, "PRAGMA locking_mode=EXCLUSIVE");
  exec(db, "PRAGMA cache_size=-262144");  // 256 MB: the whole database stays in the cache
  return db;
}

void build_fts_file_from_source(const fs::path& src, std::size_t count, FtsContent content, const fs::path& file) {
  sqlite3* db = open_bulk_file(file);
  fill_fts(db, read_source_documents(src, count), content);
  sqlite3_close(db);
}

// The same on every core, as far as FTS5 can take them: each table loaded by a thread of its
// own into a file of its own (one database can only be written by one writer at a time).
void build_fts_files_in_parallel(const fs::path& src, std::size_t count, const fs::path& file) {
  const std::vector<Doc> docs = read_source_documents(src, count);
  std::vector<std::thread> threads;
  for (const char* t : FTS_TABLES)
    threads.emplace_back([&, t] {
      sqlite3* db = open_bulk_file(file.string() + "." + t);
      fill_fts_table(db, t, docs, FtsContent::stored);
      sqlite3_close(db);
    });
  for (std::thread& t : threads) t.join();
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
    // The lock is taken once and kept: no file locking around each query.
    exec(db_, "PRAGMA locking_mode=EXCLUSIVE");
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

// A user's first search with FTS5: a fresh connection with exclusive locking, its statement
// prepared, one count. Only that is timed: the connection is closed afterwards, by the caller.
struct FtsCold {
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  int count(const std::string& path, const FtsQuery& q) {
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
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
  // For a wildcard that matches excluded words: FTS5's question for what the program means,
  // the matching keys that the index holds, spelt out.
  std::string own_meaning;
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

// DOS services over a folder that can note the reads made of each file, for the floor reader.
class RecordingDos : private qf::platform::detail::UnseenScreen, public qf::platform::FolderDos {
 public:
  RecordingDos() : FolderDos(video) {}
  void write_stdout(std::string_view) override {}
  struct Read {
    std::string path;
    std::uint64_t offset;
    long count;
  };
  bool recording = false;
  std::vector<Read> reads;
  int open(std::string_view path, qf::platform::OpenMode mode) override {
    const int h = FolderDos::open(path, mode);
    if (h >= 0) paths_[h] = std::string(path);
    return h;
  }
  long read_at(int handle, std::uint64_t offset, void* buffer, long count) override {
    if (recording) reads.push_back({paths_[handle], offset, count});
    return FolderDos::read_at(handle, offset, buffer, count);
  }
  long read(int handle, void* buffer, long count) override {
    if (recording) reads.push_back({paths_[handle], ~std::uint64_t{0}, count});
    return FolderDos::read(handle, buffer, count);
  }

 private:
  std::map<int, std::string> paths_;
};

// The program's search over the disc's files, through the DOS services over a folder.
struct Engine {
  RecordingDos dos;
  qf::IndexState index;
  qf::QueryWork work;
  qf::ExcludedWords excluded;
  qf::QueryOutcome found;  // of the last run
  qf::LineResult failure;  // the first line that failed, in the last run
  explicit Engine(const fs::path& disc, bool record = false) {
    dos.recording = record;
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
    return found.combined[q.lines.size() - 1];  // the count after the last line, as the screen shows it
  }
};

// --- Cold from the device, and the floor ------------------------------------------------

// Drops the files' pages from the page cache, so that the next read of them comes from the
// device. Clean pages go at once; a file mapped by a live connection would keep its pages, so
// no connection is open while this is used.
void drop_from_cache(const std::vector<fs::path>& files) {
  for (const fs::path& f : files) {
    const int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

// The program's files of a disc that a search reads: the catalogue and the database's folder.
std::vector<fs::path> search_files(const fs::path& disc) {
  std::vector<fs::path> files;
  for (const fs::path& dir : {disc, disc / DATABASE_CODE})
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file()) files.push_back(e.path());
  return files;
}

// The least a reader of the program's files must read for a query, in the rounds that depend
// on one another: exclude.wrd and the index's header; the dictionary blocks the words lie in;
// the words' lists, each its exact extent (a wildcard's, the pages the program read). Each
// round is asked for at once before any of it is waited on, with read-ahead off.
struct FloorPlan {
  struct Extent {
    std::uint64_t offset;
    std::uint64_t count;
  };
  fs::path exclude, dictionary, postings;
  long header_bytes = 0, exclude_bytes = 0;
  std::vector<Extent> blocks, lists;
  std::vector<char> room;
  std::array<int, 3> open_files{-1, -1, -1};  // exclude.wrd and the index's two files, once read
};

std::string host_path_of(const fs::path& disc, const std::string& dos_path) {
  std::string p = dos_path;
  std::replace(p.begin(), p.end(), '\\', '/');
  while (!p.empty() && p.front() == '/') p.erase(0, 1);
  return (disc / p).string();
}

// Reads the extents of one round: each asked for, then each read.
bool read_round(int fd, const std::vector<FloorPlan::Extent>& round, std::vector<char>& room) {
  for (const FloorPlan::Extent& e : round)
    (void)::posix_fadvise(fd, static_cast<off_t>(e.offset), static_cast<off_t>(e.count), POSIX_FADV_WILLNEED);
  for (const FloorPlan::Extent& e : round) {
    if (room.size() < e.count) room.resize(e.count);
    if (::pread(fd, room.data(), e.count, static_cast<off_t>(e.offset)) < 0) return false;
  }
  return true;
}

void read_floor(FloorPlan& plan) {
  const int ex = ::open(plan.exclude.c_str(), O_RDONLY | O_CLOEXEC);
  const int idx = ::open(plan.dictionary.c_str(), O_RDONLY | O_CLOEXEC);
  const int mas = ::open(plan.postings.c_str(), O_RDONLY | O_CLOEXEC);
  for (const int fd : {ex, idx, mas}) (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  if (ex >= 0 && plan.exclude_bytes > 0) (void)::posix_fadvise(ex, 0, plan.exclude_bytes, POSIX_FADV_WILLNEED);
  (void)::posix_fadvise(idx, 0, plan.header_bytes, POSIX_FADV_WILLNEED);
  if (plan.room.size() < static_cast<std::size_t>(plan.header_bytes + plan.exclude_bytes + 1))
    plan.room.resize(static_cast<std::size_t>(plan.header_bytes + plan.exclude_bytes + 1));
  if (ex >= 0 && plan.exclude_bytes > 0) (void)::pread(ex, plan.room.data(), static_cast<std::size_t>(plan.exclude_bytes), 0);
  (void)::pread(idx, plan.room.data(), static_cast<std::size_t>(plan.header_bytes), 0);
  read_round(idx, plan.blocks, plan.room);
  read_round(mas, plan.lists, plan.room);
  plan.open_files = {ex, idx, mas};
}

// Closes what read_floor opened (after the clock stops, as on the other sides).
void close_floor(FloorPlan& plan) {
  for (const int fd : plan.open_files)
    if (fd >= 0) ::close(fd);
  plan.open_files = {-1, -1, -1};
}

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
  // A word that FTS5 cuts the same way; one the database excludes too when `excluded_too`.
  bool plain(const std::string& w, bool excluded_too = false) const {
    if (w.size() < 2 || (!excluded_too && excluded.count(w))) return false;
    return std::all_of(w.begin(), w.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
  }
  bool matches_excluded(const std::string& pattern) const {
    return std::any_of(excluded.begin(), excluded.end(), [&](const std::string& w) { return qf::match_pattern(w, pattern) == 0; });
  }
  // FTS5's question for the keys the index holds among those a pattern matches.
  std::string held_keys_matching(const std::string& pattern) const {
    std::vector<std::string> keys;
    for (const auto& [w, n] : df)
      if (!excluded.count(w) && qf::match_pattern(w, pattern) == 0) keys.push_back("\"" + w + "\"");
    return join_words(keys, " OR ");
  }
  static std::string join_words(const std::vector<std::string>& w, const std::string& sep) {
    std::string s;
    for (std::size_t i = 0; i < w.size(); ++i) s += (i ? sep : "") + w[i];
    return s;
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
std::vector<std::string> top_phrase(const std::vector<Doc>& docs, const Vocabulary& v, std::size_t n, bool excluded_too) {
  std::map<std::vector<std::string>, int> count;
  for (const Doc& d : docs) {
    const std::vector<std::string> w = words_of(d);
    for (std::size_t i = 0; i + n <= w.size(); ++i) {
      bool ok = true;
      for (std::size_t k = 0; k < n && ok; ++k) ok = v.plain(w[i + k], excluded_too);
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
                                           const std::set<std::string>& common, bool excluded_too) {
  std::map<std::vector<std::string>, int> count;
  const int rare_below = static_cast<int>(docs.size() / 50);
  for (const Doc& d : docs) {
    const std::vector<std::string> w = words_of(d);
    for (std::size_t i = 0; i + 3 <= w.size(); ++i) {
      int rare = 0, usual = 0;
      for (std::size_t k = 0; k < 3; ++k) {
        if (!v.plain(w[i + k], excluded_too)) break;
        if (common.count(w[i + k])) ++usual;
        else if (v.df.at(w[i + k]) <= rare_below) ++rare;
      }
      if (rare == 1 && usual == 2) ++count[{w[i], w[i + 1], w[i + 2]}];
    }
  }
  return most_frequent(count);
}

// The queries by fixed rules. `typical`: the rules take the words as they come, excluded or
// not (a line with an excluded word is shown with what the program says, outside the goals);
// otherwise they pass over excluded words, and the rows that hold one are asked apart.
std::vector<Query> choose_queries(const std::vector<Doc>& docs, const Vocabulary& v, bool typical) {
  std::vector<std::pair<int, std::string>> by_df;
  for (const auto& [w, n] : v.df)
    if (v.plain(w, typical)) by_df.push_back({n, w});
  std::sort(by_df.begin(), by_df.end(), [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
  const std::string w1 = by_df[0].second, w2 = by_df[1].second, w3 = by_df[2].second;
  std::set<std::string> common;
  for (std::size_t i = 0; i < 30 && i < by_df.size(); ++i) common.insert(by_df[i].second);
  // The rare word: one held by exactly two documents, or by the fewest above one.
  std::string rare;
  int rare_n = 0;
  for (auto it = by_df.rbegin(); it != by_df.rend(); ++it)
    if (it->first >= 2 && (rare.empty() || it->first < rare_n)) {
      rare = it->second;
      rare_n = it->first;
    }
  // The three-letter prefix with the most keys, below the 100 expansions a query may hold.
  std::map<std::string, int> prefixes;
  std::set<std::string> spoilt;  // prefixes of an excluded word: the two would not count alike
  for (const auto& [w, n] : v.df) {
    if (w.size() < 3 || !std::isalpha(static_cast<unsigned char>(w[0]))) continue;
    if (v.excluded.count(w)) spoilt.insert(w.substr(0, 3));
    else ++prefixes[w.substr(0, 3)];
  }
  if (!typical)
    for (const std::string& pre : spoilt) prefixes.erase(pre);
  else
    for (const std::string& pre : spoilt) ++prefixes[pre];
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
    if (w.size() == 4 && w[0] == 'l' && w.substr(2) == "ve" && (typical || !v.excluded.count(w))) qmark.push_back(w);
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
    Query query{name, qf::IndexKind::words, std::move(lines), {"body", match, cap}, true, true, {}, {}};
    for (const Line& l : query.lines) {
      std::istringstream in(l.text);
      for (std::string w; in >> w;) {
        if (w[0] != '[') query.same_words = query.same_words && v.agree(w);
        // The program refuses an excluded word, and passes over those a wildcard matches.
        if (v.excluded.count(w)) query.comparable = false;
        if (w.find_first_of("*?") != std::string::npos && v.matches_excluded(w)) {
          query.comparable = false;
          query.own_meaning = v.held_keys_matching(w);
        }
      }
    }
    q.push_back(query);
  };
  auto phrase = [&](const std::string& name, const std::vector<std::string>& p) {
    if (p.empty()) return;
    if (!typical)
      for (const std::string& w : p)
        if (v.excluded.count(w)) return;  // the program refuses it: asked apart
    words(name + " (`" + join(p) + "`)", {{QueryOperator::OR, join(p)}}, "\"" + join(p) + "\"", qf::MAX_PHRASE_RESULTS);
  };
  words("common word", {{QueryOperator::OR, w1}}, w1);
  words("rare word", {{QueryOperator::OR, rare}}, rare);
  words("AND of 2 lines", {{QueryOperator::OR, w1}, {QueryOperator::AND, w2}}, w1 + " AND " + w2);
  words("AND of 3 lines", {{QueryOperator::OR, w1}, {QueryOperator::AND, w2}, {QueryOperator::AND, w3}},
        w1 + " AND " + w2 + " AND " + w3);
  words("OR", {{QueryOperator::OR, w2}, {QueryOperator::OR, w3}}, w2 + " OR " + w3);
  words("NOT of two large lines", {{QueryOperator::OR, w1}, {QueryOperator::NOT, w2}}, w1 + " NOT " + w2);
  phrase("phrase of 2", top_phrase(docs, v, 2, typical));
  phrase("phrase of 3", top_phrase(docs, v, 3, typical));
  phrase("phrase of 4", top_phrase(docs, v, 4, typical));
  phrase("phrase of 6", top_phrase(docs, v, 6, typical));
  phrase("rare among common", rare_among_common(docs, v, common, typical));
  phrase("named phrase", {"in", "the", "beginning"});
  phrase("named phrase", {"thou", "shalt", "surely"});
  words("proximity of two common words", {{QueryOperator::OR, w1 + " [3] " + w2}}, "NEAR(" + w1 + " " + w2 + ", 2)");
  words("wildcard " + prefix + "*", {{QueryOperator::OR, prefix + "*"}}, prefix + "*");
  q.back().same_words = v.agree_on_prefix(prefix);
  words("pattern l?ve", {{QueryOperator::OR, "l?ve"}}, join(qmark, " OR "));
  q.back().same_words = std::all_of(qmark.begin(), qmark.end(), [&](const std::string& w) { return v.agree(w); });
  q.push_back({"most frequent author", qf::IndexKind::authors, {{QueryOperator::OR, author}}, {"authors", author, 0}, true,
               true, {}, {}});

  // What the program cannot answer as FTS5 does: the words in more than 4095 documents.
  if (!v.excluded.empty() && !typical) {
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

// The floor reader's plan for a query, from a cold run of the program that notes its reads.
FloorPlan floor_plan(const fs::path& disc, const Query& q) {
  Engine e(disc, true);
  e.open(q.kind);
  e.run(q);
  FloorPlan plan;
  plan.dictionary = host_path_of(disc, qf::dictionary_path(DATABASE_CODE, q.kind));
  plan.postings = host_path_of(disc, qf::postings_path(DATABASE_CODE, q.kind));
  std::vector<FloorPlan::Extent> read_of_postings;
  for (const RecordingDos::Read& r : e.dos.reads) {
    std::string lower = r.path;
    for (char& c : lower) c = qfmkdisc::lower_ascii(c);
    if (lower.ends_with("exclude.wrd")) {
      plan.exclude = host_path_of(disc, r.path);
      plan.exclude_bytes = static_cast<long>(fs::file_size(plan.exclude));
    } else if (lower.ends_with(".idx")) {
      if (r.offset == 0) plan.header_bytes = r.count;
      else plan.blocks.push_back({r.offset, static_cast<std::uint64_t>(r.count)});
    } else if (lower.ends_with(".mas")) {
      read_of_postings.push_back({r.offset, static_cast<std::uint64_t>(r.count)});
    }
  }
  // The plain words' lists, each its exact extent; the other reads of the postings (a wildcard's
  // lists, a list whose end the dictionary did not give) as the program made them.
  for (std::size_t i = 0; i < q.lines.size(); ++i) {
    const qf::ParsedLine parsed = qf::parse_query_line(q.kind, q.criteria.lines[i]);
    for (int j = 0; j < parsed.count && !parsed.error.failed(); ++j) {
      const std::string& w = parsed.words[static_cast<std::size_t>(j)].text;
      qf::FoundKey found;
      if (w.size() < 2 || w.find_first_of("*?") != std::string::npos || qf::find_word(e.index, w, found) != 1 ||
          found.postings_end <= found.postings_offset)
        continue;
      plan.lists.push_back({found.postings_offset, found.postings_end - found.postings_offset});
    }
  }
  for (const FloorPlan::Extent& r : read_of_postings) {
    const bool covered = std::any_of(plan.lists.begin(), plan.lists.end(), [&](const FloorPlan::Extent& l) {
      return r.offset < l.offset + l.count && l.offset < r.offset + r.count;
    });
    if (!covered) plan.lists.push_back(r);
  }
  return plan;
}

struct Row {
  std::string name, lines, ours_count, verdict, note;
  int fts_n = 0;
  bool comparable = true;
  double warm = 0, fts_warm = 0, cache = 0, fts_cache = 0, device = 0, fts_device = 0, floor = 0;
};

// The disc build from its source against FTS5 bulk-loading its file, at equal threads: both on
// one thread, and on every core (FTS5 a table a thread, each into a file of its own). Extra
// figures (FTS5 in memory, contentless, the index writer alone) with `details`; the goals are
// checked with `goals` (for the 100 MB source).
void time_builds(const std::string& label, const fs::path& disc, const std::vector<Doc>& docs, int runs, bool details,
                 bool goals, std::vector<std::string>& slow) {
  const fs::path src = source_of(disc);
  const fs::path scratch = disc.string() + ".build";
  const fs::path fts_file = disc.string() + ".build.fts5";
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  qfmkdisc::BuildOptions one_job, all_cores;
  one_job.jobs = 1;
  all_cores.jobs = cores;
  std::vector<double> ours_one, ours_all, fts_one, fts_all, fts_contentless, fts_memory, ours_index, fts_index;
  for (int r = 0; r < runs; ++r) {
    std::string error;
    for (auto [options, times] : {std::pair{one_job, &ours_one}, std::pair{all_cores, &ours_all}}) {
      fs::remove_all(scratch);
      times->push_back(seconds([&] { qfmkdisc::build_disc(src, scratch, options, error); }));
    }
    fts_one.push_back(seconds([&] { build_fts_file_from_source(src, docs.size(), FtsContent::stored, fts_file); }));
    fs::remove(fts_file);
    fts_all.push_back(seconds([&] { build_fts_files_in_parallel(src, docs.size(), fts_file); }));
    for (const char* t : FTS_TABLES) fs::remove(fts_file.string() + "." + t);
    if (!details) continue;
    fts_contentless.push_back(seconds([&] { build_fts_file_from_source(src, docs.size(), FtsContent::none, fts_file); }));
    fs::remove(fts_file);
    sqlite3* built = nullptr;
    fts_memory.push_back(seconds([&] { built = build_fts_from_source(src, docs.size(), FtsContent::stored); }));
    sqlite3_close(built);
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    std::vector<std::string> excluded;
    const std::vector<qfmkdisc::IndexDocument> idocs = index_documents(docs);
    ours_index.push_back(seconds([&] { qfmkdisc::write_indexes(scratch, idocs, {}, excluded, error); }));
    fts_index.push_back(seconds([&] { built = build_fts(docs); }));
    sqlite3_close(built);
  }
  fs::remove_all(scratch);
  const double one = median(ours_one) / median(fts_one), all = median(ours_all) / median(fts_all);
  std::printf("disc build from its source (documents, catalogue, indexes) against FTS5 bulk-loading its file from the "
              "same files (content stored, the body prefix-indexed): one thread qf %s, FTS5 %s, ratio %.2f; %u cores qf %s, "
              "FTS5 (a table a thread) %s, ratio %.2f\n",
              show_time(median(ours_one)).c_str(), show_time(median(fts_one)).c_str(), one, cores,
              show_time(median(ours_all)).c_str(), show_time(median(fts_all)).c_str(), all);
  if (details)
    std::printf("FTS5 on one thread contentless %s, in memory %s; the index writer alone from memory qf %s (one thread) "
                "against FTS5 %s, ratio %.2f\n",
                show_time(median(fts_contentless)).c_str(), show_time(median(fts_memory)).c_str(),
                show_time(median(ours_index)).c_str(), show_time(median(fts_index)).c_str(),
                median(ours_index) / median(fts_index));
  if (!goals) {
    std::printf("(the build's goals are for the 100 MB source: these are shown beside it)\n");
    return;
  }
  char row[200];
  if (one > MAX_BUILD_ONE_RATIO) {
    std::snprintf(row, sizeof row, "%s: disc build on one thread, ratio %.2f (at most %.2f)", label.c_str(), one,
                  MAX_BUILD_ONE_RATIO);
    slow.push_back(row);
  }
  if (all > MAX_BUILD_ALL_RATIO) {
    std::snprintf(row, sizeof row, "%s: disc build on %u cores, ratio %.2f (at most %.2f)", label.c_str(), cores, all,
                  MAX_BUILD_ALL_RATIO);
    slow.push_back(row);
  }
}

// The FTS5 file of a disc's documents, made afresh only when the documents or its tables
// changed since it was made.
std::string fts_file_for(const fs::path& disc, const std::vector<Doc>& docs) {
  const std::string path = disc.string() + ".fts5";
  const std::string stamp_path = path + ".stamp";
  const std::string stamp = "prefix 2 3, " + std::to_string(docs.size()) + " documents, " +
                            std::to_string(fs::exists(source_of(disc)) ? fs::file_size(source_of(disc) / "kjv/contents.txt") : 0);
  std::string had;
  std::getline(std::ifstream(stamp_path), had);
  if (had == stamp && fs::exists(path)) return path;
  fs::remove(path);
  sqlite3* built = build_fts(docs, FtsContent::stored);
  exec(built, "VACUUM INTO '" + path + "'");
  sqlite3_close(built);
  std::ofstream(stamp_path) << stamp << "\n";
  return path;
}

// Returns the number of questions where the two engines should have agreed and did not; the
// rows whose ratio is above the goal are added to `slow`.
int run_disc(const std::string& label, const fs::path& disc, const std::vector<Doc>& docs, int reps, bool typical,
             int build_runs, std::vector<std::string>& slow) {
  std::printf("\n== %s: %zu documents ==\n", label.c_str(), docs.size());
  const Vocabulary v = vocabulary(docs);
  std::printf("words excluded (in more than 4095 documents): %zu\n", v.excluded.size());
  time_builds(label, disc, docs, build_runs, build_runs > 1, typical, slow);

  const std::string fts_path = fts_file_for(disc, docs);
  std::optional<Fts> fts(std::in_place, fts_path);
  Engine engine(disc);
  int disagreements = 0;
  std::optional<qf::IndexKind> open_kind;
  std::vector<Query> queries;
  std::vector<Row> rows;
  std::vector<Query> chosen_queries = choose_queries(docs, v, false);
  if (typical) {
    // The typical rows besides, where the rules come to other lines when they pass over nothing.
    for (Query& t : choose_queries(docs, v, true)) {
      const bool asked = std::any_of(chosen_queries.begin(), chosen_queries.end(),
                                     [&](const Query& c) { return lines_of(c) == lines_of(t); });
      if (asked) continue;
      t.name = "typical: " + t.name;
      chosen_queries.push_back(std::move(t));
    }
  }
  for (const Query& chosen : chosen_queries) {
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
    const std::vector<int> fts_docs = fts->documents(q.fts);
    const int fts_n = fts->count(q.fts);
    const bool same = ours_docs == fts_docs && fts_n == static_cast<int>(fts_docs.size());
    // "words": the documents differ where the engines cut the words apart (FTS5 "lord's" as
    // "lord" and "s"), in the question's words or, for a proximity, in the words between.
    const bool cutting = !same && (!q.same_words || differences_are_cutting(q, docs, ours_docs, fts_docs));
    Row row{q.name, lines_of(q).substr(0, 36), ours_n >= 0 ? std::to_string(ours_n) : engine.failure.describe(),
            !q.comparable ? "not comparable" : same ? "yes" : cutting ? "words" : "NO", {}, fts_n, q.comparable};
    if (q.comparable && !same && !cutting) ++disagreements;
    // A wildcard that passes over excluded words: its count is checked against FTS5 asked for
    // what the program means, the keys it matches that the index holds, spelt out.
    const std::vector<std::string> left_out = qf::excluded_expansions(q.kind, q.criteria.lines[0], engine.excluded);
    if (!left_out.empty() && !q.own_meaning.empty()) {
      const std::vector<int> meant = fts->documents({"body", q.own_meaning, 0});
      row.note = "left out: " + join(left_out, ", ") + (meant == ours_docs ? "; as meant: same" : "; as meant: DIFFERENT");
      if (meant != ours_docs) ++disagreements;
    }

    std::vector<double> ours, theirs, ours_cold, theirs_cold;
    for (int r = 0; r < reps; ++r) {
      ours.push_back(seconds([&] { engine.run(q); }));
      theirs.push_back(seconds([&] { fts->count(q.fts); }));
    }
    // A user's first search from the page cache: the program opening the disc (its excluded
    // words) and the index afresh, FTS5 opening a fresh connection and preparing its statement;
    // nothing else on either side (each side's close comes after the clock stops).
    for (int r = 0; r < reps; ++r) {
      std::optional<Engine> fresh;
      ours_cold.push_back(seconds([&] {
        fresh.emplace(disc);
        fresh->open(q.kind);
        fresh->run(q);
      }));
      fresh.reset();
      FtsCold first;
      theirs_cold.push_back(seconds([&] { first.count(fts_path, q.fts); }));
      first.close();
    }
    row.warm = median(ours);
    row.fts_warm = median(theirs);
    row.cache = median(ours_cold);
    row.fts_cache = median(theirs_cold);
    rows.push_back(row);
    queries.push_back(q);
  }
  // The same first search from the device: every file of both sides dropped from the page
  // cache before each run (the warm connection, whose mapping would keep FTS5's pages, is
  // closed first). The floor reader reads the least the query needs of the program's files.
  fts.reset();
  std::vector<fs::path> dropped = search_files(disc);
  dropped.push_back(fts_path);
  for (std::size_t i = 0; i < queries.size(); ++i) {
    const Query& q = queries[i];
    FloorPlan plan = floor_plan(disc, q);
    std::vector<double> ours, theirs, floor;
    for (int r = 0; r < reps; ++r) {
      drop_from_cache(dropped);
      std::optional<Engine> fresh;
      ours.push_back(seconds([&] {
        fresh.emplace(disc);
        fresh->open(q.kind);
        fresh->run(q);
      }));
      fresh.reset();
      drop_from_cache(dropped);
      FtsCold first;
      theirs.push_back(seconds([&] { first.count(fts_path, q.fts); }));
      first.close();
      drop_from_cache(dropped);
      floor.push_back(seconds([&] { read_floor(plan); }));
      close_floor(plan);
    }
    rows[i].device = median(ours);
    rows[i].fts_device = median(theirs);
    rows[i].floor = median(floor);
  }

  std::printf("%-44s %-30s %10s %6s %-14s | %9s %9s %5s | %9s %9s %5s | %9s %9s %5s | %9s %5s\n", "query", "lines", "qf", "FTS5",
              "same", "qf warm", "FTS5 warm", "ratio", "qf cache", "FTS5", "ratio", "qf device", "FTS5", "ratio", "floor",
              "qf/fl");
  for (const Row& r : rows) {
    const double warm = r.warm / r.fts_warm, cache = r.cache / r.fts_cache, device = r.device / r.fts_device,
                 floor = r.device / r.floor;
    std::printf("%-44s %-30s %10s %6d %-14s | %9s %9s %5.2f | %9s %9s %5.2f | %9s %9s %5.2f | %9s %5.2f%s%s\n",
                r.name.substr(0, 44).c_str(), r.lines.substr(0, 30).c_str(), r.ours_count.c_str(), r.fts_n, r.verdict.c_str(),
                show_time(r.warm).c_str(), show_time(r.fts_warm).c_str(), warm, show_time(r.cache).c_str(),
                show_time(r.fts_cache).c_str(), cache, show_time(r.device).c_str(), show_time(r.fts_device).c_str(), device,
                show_time(r.floor).c_str(), floor, r.note.empty() ? "" : "  ", r.note.c_str());
    if (!r.comparable) continue;
    for (const auto& [column, ratio, most] : {std::tuple{"warm", warm, MAX_RATIO}, std::tuple{"from the page cache", cache, MAX_RATIO},
                                              std::tuple{"from the device", device, MAX_RATIO},
                                              std::tuple{"from the device over the floor", floor, MAX_FLOOR_RATIO}}) {
      if (ratio <= most) continue;
      char line[200];
      std::snprintf(line, sizeof line, "%s: %s, %s ratio %.2f (at most %.2f)", label.c_str(), r.name.c_str(), column, ratio, most);
      slow.push_back(line);
    }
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
  const pid_t pid = start_program({"/usr/bin/time", "-f", "%M", "-o", report, QF_EXECUTABLE, "--headless", "--disc", d,
                                   "--home", home, "--keys", keys},
                                  1, O_WRONLY);
  if (pid < 0) {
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

// The time a command takes, its output sent to /dev/null (-1 when it cannot be run).
double command_seconds(std::vector<std::string> args) {
  int status = -1;  // no exit: a command that cannot be started has no time
  const double s = seconds([&] {
    if (const pid_t pid = start_program(std::move(args), 1, O_WRONLY); pid > 0) waitpid(pid, &status, 0);
  });
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

// `qf show` of a 10 MB document against `cat` of its file: a copy of the chapters disc whose
// first document is made 10 MB long (its header, then the whole text over and over, CR LF
// line ends); false when it misses its goal.
constexpr double MAX_SHOW_OVER_CAT = 4.0;
bool measure_show(const fs::path& data, const std::vector<Doc>& chapters, int reps) {
  const fs::path disc = data / "show";
  const fs::path document = disc / "QF/KJ00/KJ000.txt";
  if (!fs::exists(document) || fs::file_size(document) != 10u * 1024 * 1024) {
    fs::remove_all(disc);
    fs::copy(data / "chapters", disc, fs::copy_options::recursive);
    std::ifstream in(document, std::ios::binary);
    std::string head(4096, '\0');  // the header and the first verses
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    head.resize(std::min(head.size(), head.find("\r\n1 ") + 2));
    std::string text;
    for (const Doc& d : chapters)
      for (const std::string& l : d.body) text += l + "\r\n";
    std::string bytes = head;
    while (bytes.size() < 10u * 1024 * 1024) bytes += text;
    bytes.resize(10u * 1024 * 1024);
    std::ofstream(document, std::ios::binary | std::ios::trunc) << bytes;
  }
  std::vector<double> show, cat;
  for (int r = 0; r < reps; ++r) {
    show.push_back(command_seconds({QF_EXECUTABLE, "show", "--disc", disc.string(), "KJ000.txt"}));
    cat.push_back(command_seconds({"/bin/cat", document.string()}));
  }
  const double ratio = median(show) / median(cat);
  std::printf("qf show of a 10 MB document: %s against cat's %s (ratio %.1f; goal: at most %.0f)\n",
              show_time(median(show)).c_str(), show_time(median(cat)).c_str(), ratio, MAX_SHOW_OVER_CAT);
  return median(show) > 0 && ratio <= MAX_SHOW_OVER_CAT;
}

}  // namespace

int main(int argc, char** argv) {
  // One query, many times (2000, or as the fourth argument says), for a profiler; --profile-cold
  // opens the index afresh each time.
  if ((argc == 4 || argc == 5) && (!std::strcmp(argv[1], "--profile") || !std::strcmp(argv[1], "--profile-cold"))) {
    const bool cold = !std::strcmp(argv[1], "--profile-cold");
    Engine e(fs::path(QF_BENCH_DATA) / argv[3]);
    e.open(qf::IndexKind::words);
    const Query q = with_criteria({"profile", qf::IndexKind::words, {{qf::QueryOperator::OR, argv[2]}}, {}, true, true, {}, {}});
    int n = 0;
    const int runs = argc == 5 ? std::max(1, std::atoi(argv[4])) : 2000;
    for (int i = 0; i < runs; ++i) {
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
              "before; cache: opened afresh for the query (FTS5: a fresh connection), the files in the page cache;\n"
              "device: the same with both sides' files dropped from the page cache before each run; floor: the\n"
              "least a reader of the program's files reads for the query, from the device\n", reps);
  double load[3] = {};
  if (getloadavg(load, 3) == 3) std::printf("load average at the start: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  const std::vector<Doc> windows = window_docs(verses, 20000, LARGE_DOCUMENT_BYTES);
  const fs::path large_disc = data / "large";
  const double build3 = seconds([&] { build_disc(large_disc, windows, error); });
  if (!error.empty()) {
    std::fprintf(stderr, "qf_search_bench: %s\n", error.c_str());
    return 1;
  }
  std::printf("the 100 MB disc in %s (made in %.1f s)\n", large_disc.c_str(), build3);
  std::vector<std::string> slow;
  int disagreements = run_disc("one document per chapter", chapter_disc, chapters, reps, false, 3, slow);
  disagreements += run_disc("20000 documents of whole verses", verse_disc, pieces, reps, false, 3, slow);
  disagreements += run_disc("100 MB: 20000 documents of 5 KB of consecutive verses, typical queries", large_disc, windows,
                            reps, true, 1, slow);
  const bool memory_met = !memory || measure_memory(verse_disc);
  if (!measure_show(data, chapters, reps)) slow.push_back("qf show of a 10 MB document over cat's time");
  if (disagreements > 0) std::printf("%d questions where the engines cut the words alike gave different documents\n", disagreements);
  for (const std::string& row : slow) std::printf("goal missed: %s\n", row.c_str());
  if (!memory_met)
    std::printf("goal missed: the search session's peak memory is not below %.1f MB\n",
                static_cast<double>(MAX_SESSION_KB) / 1024.0);
  if (disagreements > 0 || !slow.empty() || !memory_met) return 1;
  if (memory)
    std::printf("every goal met: every ratio at most %.2f, from the device within %.1fx of the floor, the builds "
                "within theirs, the search session's peak memory below %.1f MB\n",
                MAX_RATIO, MAX_FLOOR_RATIO, static_cast<double>(MAX_SESSION_KB) / 1024.0);
  else
    std::printf("every goal met (memory not measured)\n");
  return 0;
}
