// The source of a disc, as its author writes it (see docs/disc-builder.md).
//
//   SOURCE/disc.txt            the disc: its databases, menu names, header lines
//   SOURCE/help.txt            help topics          (optional)
//   SOURCE/messages.txt        welcome, banner, exit texts (optional)
//   SOURCE/disclaim.txt        disclaimer           (optional)
//   SOURCE/publish.txt         publisher screen     (optional)
//   SOURCE/<db>/database.txt   one database: code, title, kind, excluded words
//   SOURCE/<db>/contents.txt   its table of contents, an indented outline
//   SOURCE/<db>/...            its documents, tables, text files and pictures
//
// Parsing checks everything that can be checked from the source alone; each failure
// names the file and line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qfmkdisc {

// "file:line: message", the form of every error the builder reports.
std::string located(const std::filesystem::path& file, int line, const std::string& message);

// A source text file split into lines (LF or CR LF), trailing CR removed.
struct SourceFile {
  std::filesystem::path path;
  std::vector<std::string> lines;
};
bool read_whole_file(const std::filesystem::path& path, std::string& data, std::string& error);
bool load_source_file(const std::filesystem::path& path, SourceFile& file, std::string& error);
// The lines of a source text held in memory, as if read from `path`.
void split_source_lines(const std::filesystem::path& path, std::string_view data, SourceFile& file);

enum class SelectionKind { TABLE, TEXT, FIGURE, AUDIO };

struct SourceSelection {
  SelectionKind kind = SelectionKind::TABLE;
  std::string description;      // disc characters
  std::filesystem::path file;   // table, text or picture source (relative to the database)
  std::string clip;             // AUDIO: the clip name; FIGURE: an optional clip played with it
  int line = 0;
};

// A document, a table or a text file: header fields, then the body.
struct SourceText {
  std::filesystem::path path;  // as found on the host
  std::string title;           // all fields in disc characters, blanks collapsed
  std::vector<std::string> authors;
  std::string subject;
  std::string journal;
  std::string volume;
  std::string date;
  std::string unique_id;
  std::vector<std::string> comments;
  std::vector<SourceSelection> selections;
  std::vector<std::string> body;  // lines, tabs expanded, wrapped when asked
};

// Reads a document, table or text file. `wrap` is the width to wrap body lines at
// (0: leave them), `max_line` the longest body line allowed.
bool load_source_text(const std::filesystem::path& path, unsigned wrap, unsigned max_line,
                      bool title_required, SourceText& text, std::string& error);

enum class EntryKind { HEADING, DOCUMENT, TABLE, FIGURE, AUDIO };

struct OutlineEntry {
  EntryKind kind = EntryKind::HEADING;
  std::string text;             // disc characters; empty for a leaf that takes its title
  std::string target;           // leaf: source path relative to the database, or a clip name
  std::string attached_clip;    // a document or figure leaf: clip named on an indented line
  int line = 0;
  std::vector<OutlineEntry> children;
};

enum class DatabaseKind { TEXT, AUDIO, IMAGES };

struct SourceDatabase {
  std::filesystem::path dir;
  std::filesystem::path description;  // database.txt
  std::filesystem::path outline_file; // contents.txt
  std::string code;
  std::string title;
  std::string prefix;
  DatabaseKind kind = DatabaseKind::TEXT;
  std::vector<std::string> excluded;  // lower case
  unsigned wrap = 79;
  std::vector<OutlineEntry> contents;  // level 1
  struct Folder {
    int line;
    std::string path;  // relative to the database's folder
  };
  std::vector<Folder> document_folders;  // "documents:": every .txt below is a document
};

struct SourceDisc {
  std::filesystem::path dir;
  std::vector<std::string> header_lines;  // free text for the catalogue's header records
  std::optional<std::vector<std::string>> search_names;
  std::optional<std::vector<std::string>> browse_names;
  std::vector<SourceDatabase> databases;
};

bool load_source_disc(const std::filesystem::path& dir, SourceDisc& disc, std::string& error);

}  // namespace qfmkdisc
