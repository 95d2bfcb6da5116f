#pragma once
// The header of a text document or table: comment lines, then tagged field lines, then the
// body.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "documents/document_store.h"

namespace qf {

inline constexpr int HEADER_LINE_SIZE = 500;
inline constexpr int COMMENTS_LIMIT = 1000;
inline constexpr std::size_t UNIQUE_ID_LIMIT = 30;
inline constexpr std::size_t TITLE_LIMIT = 500;
inline constexpr int MAX_AUTHORS = 135;
inline constexpr std::size_t AUTHOR_LIMIT = 30;
inline constexpr std::size_t SUBJECT_LIMIT = 2000;
inline constexpr std::size_t JOURNAL_LIMIT = 100;
inline constexpr std::size_t VOLUME_LIMIT = 20;
inline constexpr std::size_t DATE_LIMIT = 20;
inline constexpr int MAX_SELECTIONS = 50;
inline constexpr std::size_t SELECTION_NAME_LIMIT = 12;
inline constexpr std::size_t DESCRIPTION_LIMIT = 75;

// A figure, table, text or audio clip listed by a document.
struct Selection {
  std::string description;  // at most 75 characters
  std::string name;         // the selection's file, at most 12 characters
  std::string name2;        // an audio clip played with a picture, or empty
};

struct DocumentHeader {
  std::int32_t body_position = 0;  // file position of the body's first line
  std::vector<std::string> comments;  // without their "#"
  std::string unique_id;
  std::string title;
  std::vector<std::string> authors;  // at most 135
  std::string subject;
  std::string journal;
  std::string volume;
  std::string date;
  std::vector<Selection> selections;  // at most 50

  int author_count() const { return static_cast<int>(authors.size()); }
  int selection_count() const { return static_cast<int>(selections.size()); }
};

// Where header lines come from: a document of the store, or a plain file.
class HeaderLineSource {
 public:
  virtual ~HeaderLineSource() = default;
  virtual long position() = 0;
  // fgets: at most size - 1 characters; false at the end.
  virtual bool read_line(char* buffer, int size) = 0;
};

class FileLineSource : public HeaderLineSource {
 public:
  explicit FileLineSource(platform::File& f) : file_(f) {}
  long position() override { return file_.tell(); }
  bool read_line(char* buffer, int size) override { return file_.gets(buffer, size) != nullptr; }

 private:
  platform::File& file_;
};

class DocumentLineSource : public HeaderLineSource {
 public:
  explicit DocumentLineSource(DocumentFile& f) : file_(f) {}
  long position() override { return file_.tell(); }
  bool read_line(char* buffer, int size) override { return file_.read_line(buffer, size) != nullptr; }

 private:
  DocumentFile& file_;
};

// Clears the header and parses it; the source is left after the body's first line.
void parse_document_header(HeaderLineSource& source, DocumentHeader& h);
// The same on an open document of the store; the body position counts from the document's start
// (of its member in a package).
DocumentHeader read_document_header(DocumentFile& f);

}  // namespace qf
