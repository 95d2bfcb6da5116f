#pragma once
// Document names, kinds and paths, and one set of file operations over the two layouts a disc
// can use: plain (every document a file of its own) and packed (documents are members of
// ".pkg" packages). Callers pass the document's path to every operation; in the packed layout
// the path names the member and each operation stays inside that member.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos.h"
#include "platform/file.h"

namespace qf {

struct Program;

inline constexpr int DOCUMENT_NAME_MAX = 12;

// Positions of a name's extension in the kind table.
enum DocumentKind : int {
  KIND_NONE = -1,
  KIND_TEXT = 0,
  KIND_TEXT_TID = 1,
  KIND_TEXT_TFG = 2,
  KIND_TABLE = 3,
  KIND_IMAGE_SCF = 4,
  KIND_IMAGE_TIF = 5,
  KIND_AUDIO = 6,
  KIND_AUDIO_REPEAT = 7,
  KIND_FLI = 8,
};

int document_kind(std::string_view name);

// "\QF\dddd\name": dddd are the name's first four characters.
std::string document_path(std::string_view name);
// "\QF\dddd\".
std::string document_directory(std::string_view name);
// "X:\QF\dddd\name" on the disc drive; dddd is "0000" for a name of fewer than 8 characters.
std::string selection_path(Program& p, std::string_view name);
// The package that holds a document path in the packed layout ("ABC.pkg"), and its path on the
// disc drive ("X:\QF\AB\ABC.pkg").
std::string package_name_of(std::string_view path);
std::string package_path(Program& p, std::string_view package_name);
// The member name of a document path: its name from the 4th character up to the first point.
std::string member_name_of(std::string_view path);

// An open document: its own file in the plain layout, the package file in the packed layout.
class DocumentFile {
 public:
  DocumentFile() = default;
  static DocumentFile own(platform::File f);
  // `text`: line reads turn CR LF into LF, as the plain layout's text-mode file does.
  static DocumentFile in_package(platform::File& package, bool text);
  explicit operator bool() const { return file_ != nullptr; }
  platform::File& stream() { return *file_; }
  int handle() const { return file_ ? file_->handle() : -1; }
  // Packed layout: a line read has met the member's end (what end of file is to a plain file).
  bool text() const { return text_; }
  bool member_ended() const { return member_ended_; }
  void set_member_ended(bool ended) { member_ended_ = ended; }

 private:
  std::unique_ptr<platform::File> own_;
  platform::File* file_ = nullptr;
  bool text_ = false;
  bool member_ended_ = false;
};

struct MemberSpan {
  std::uint32_t start = 0;
  std::uint32_t length = 0;
};

// Opens a document by its path ("rb" or "rt"); an empty handle when the document, its package
// or its member cannot be found or the package is damaged.
DocumentFile open_document(Program& p, std::string_view path, std::string_view mode);
void close_document(Program& p, std::string_view path, DocumentFile& f);
// The path's member in the open package.
std::optional<MemberSpan> find_member(Program& p, std::string_view path);
int seek_document(Program& p, std::string_view path, DocumentFile& f, std::int32_t offset, platform::SeekOrigin origin);
// One line of at most size - 1 characters, or nullptr at the end.
char* read_document_line(Program& p, std::string_view path, char* buffer, int size, DocumentFile& f);
bool document_at_end(Program& p, std::string_view path, DocumentFile& f);
// Unbuffered operations on the handle: new position or -1; bytes read, -1 on a read error, -2
// when the position lies outside the member; the length of the document.
long seek_document_raw(Program& p, std::string_view path, int fd, std::int32_t offset, platform::SeekOrigin origin);
long read_document_raw(Program& p, std::string_view path, int fd, void* buffer, long count);
long document_length(Program& p, std::string_view path, int fd);

}  // namespace qf
