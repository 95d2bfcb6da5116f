#pragma once
// Document names, kinds and paths, and the document store: the disc's documents in either of
// the two layouts a disc can use, plain (every document a file of its own) or packed
// (documents are members of ".pkg" packages). An open document knows its own span of bytes:
// the whole file, or its member inside a package; every read, seek and end test stays inside
// that span and positions count from its start.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "format/package_format.h"
#include "platform/dos.h"
#include "platform/file.h"

namespace qf {

inline constexpr int DOCUMENT_NAME_MAX = 12;

// What a name's extension says it is: its position in the table "txt", "tid", "tfg", "tab",
// "scf", "tif", "aud", "aur", "fli"; none for another extension or none at all.
enum class DocumentKind {
  none = -1,
  text = 0,
  text_tid = 1,
  text_tfg = 2,
  table = 3,
  image_scf = 4,
  image_tif = 5,
  audio = 6,
  audio_repeat = 7,
  fli = 8,
};

DocumentKind document_kind(std::string_view name);
// Texts and tables (what the viewers show), pictures (what the figure screen shows), clips.
constexpr bool is_text_kind(DocumentKind k) { return k >= DocumentKind::text && k <= DocumentKind::table; }
constexpr bool is_picture_kind(DocumentKind k) { return k == DocumentKind::image_scf || k == DocumentKind::image_tif; }
constexpr bool is_audio_kind(DocumentKind k) { return k == DocumentKind::audio || k == DocumentKind::audio_repeat; }

// "\QF\dddd\name": dddd are the name's first four characters.
std::string document_path(std::string_view name);
// "\QF\dddd\".
std::string document_directory(std::string_view name);
// The last part of a path ("GEN00001.txt" of "D:\QF\GEN0\GEN00001.txt").
std::string_view name_of_path(std::string_view path);
// The package that holds a document path in the packed layout ("ABC.pkg").
std::string package_name_of(std::string_view path);
// The member name of a document path: its name from the 4th character up to the first point.
std::string member_name_of(std::string_view path);

// Text mode reads CR LF as LF and stops at Ctrl-Z, as a DOS text-mode file does.
enum class ReadMode { binary, text };

// Where a path is looked for: as a document of the store (a member of a package in the packed
// layout), or as a file of its own (selections, and the tables they name, on every disc).
enum class PathPlace { document, own_file };

// An open document. Moves, does not copy; closes itself.
//
// A read that fails, or that finds the document's file ended before the bytes it held when it
// was opened (cut short since), is not the document's end: the file keeps why, beside what
// the read gave, until it is closed. So a reader tells a document it could not read from one
// that is empty, whatever it reads with.
class DocumentFile {
 public:
  DocumentFile() = default;
  explicit operator bool() const { return file_.is_open(); }
  // The length of the document (of its member in a package).
  long length() const { return length_; }

  // Why the document could not be opened, or the first of its reads that failed or ended
  // early, in the user's terms (UTF-8, as the host names files), with its cause; empty while
  // every read gave what the document holds.
  const platform::ReadFault& fault() const { return fault_; }
  // A file that could not be opened because the disc has no such document (no file, package or
  // member of its name), rather than one that could not be read.
  bool missing() const { return missing_; }

  // Buffered reads, as a C stream gives them. seek: 0, or -1. tell: -1 when not open.
  int seek(std::int32_t offset, platform::SeekOrigin origin);
  long tell();
  // One line of at most size - 1 characters with its line end, or nullptr at the end.
  char* read_line(char* buffer, int size);
  // True once a read has met the end (as feof), and for a closed document.
  bool at_end();
  // True once a read has failed or ended early: the end met was not the document's (fault()).
  bool failed() const { return static_cast<bool>(fault_); }

  // Unbuffered reads on the handle. seek_raw: the new position, or -1. read_raw: the bytes
  // read, -1 on a read error, -2 when the position lies outside the document's member.
  long seek_raw(std::int64_t offset, platform::SeekOrigin origin);
  long read_raw(void* buffer, long count);
  // Up to `count` bytes from `offset` on, read where they lie (the handle's position is not to
  // be relied on after) until they are all in or a read gives none: the bytes read. A read that
  // fails or ends before the span does is the document's fault (fault()).
  long read_span(std::int64_t offset, void* buffer, long count);

  void close();

 private:
  friend class DocumentStore;
  // Where the file lies and what the messages call it: the disc drive, and the file read (the
  // document's own, or its package).
  struct Place {
    char drive = 'C';
    std::string shown;
    long file_length = 0;  // the whole file's, when it was opened
  };
  DocumentFile(platform::Dos& dos, platform::File file, ReadMode mode, bool member, long start, long length, Place at)
      : dos_(&dos), file_(std::move(file)), text_(mode == ReadMode::text), member_(member), start_(start),
        length_(length), at_(std::move(at)) {}
  // A file that could not be opened, and why.
  static DocumentFile refused(platform::ReadFault fault, bool missing) {
    DocumentFile f;
    f.fault_ = std::move(fault);
    f.missing_ = missing;
    return f;
  }
  long end() const { return start_ + length_; }
  // A read that failed (-1, or a stream's error): the disc's reason, else the file's.
  void note_failed_read();
  // A read that gave nothing at file offset `at`: an early end when the file now holds fewer
  // bytes than the document's span (a text's Ctrl-Z ends it where the file goes on).
  void note_nothing_at(long at);

  platform::Dos* dos_ = nullptr;
  platform::File file_;
  bool text_ = false;
  bool member_ = false;       // a member of a package: the span is [start_, start_ + length_)
  bool member_ended_ = false;  // a line read has met the member's end
  long start_ = 0;
  long length_ = 0;
  Place at_;
  platform::ReadFault fault_;
  bool missing_ = false;
};

// The documents of the disc in the drive: made at disc start, when the disc drive and the
// catalogue's layout are known. Package directories are read once, on the first open of one of
// their members, and kept; any number of documents may be open at a time.
class DocumentStore {
 public:
  // A store that opens nothing (before a disc has been started).
  DocumentStore() = default;
  DocumentStore(platform::Dos& dos, char disc_drive, bool packed)
      : dos_(&dos), disc_drive_(disc_drive), packed_(packed) {}

  bool packed() const { return packed_; }
  char disc_drive() const { return disc_drive_; }

  // A document by its name ("GEN00001.txt"). An empty file, with its fault, when the document,
  // its package or its member cannot be found or read, or the package is damaged.
  DocumentFile open(std::string_view name, ReadMode mode = ReadMode::binary);
  // A file found at a path ("D:\QF\GENF\GENF0001.tab"): the file itself in the plain layout, the
  // member the path's name names in the packed layout.
  DocumentFile open_path(std::string_view path, ReadMode mode);
  // The file at a path, in either layout: selections are files of their own on every disc.
  DocumentFile open_file(std::string_view path, ReadMode mode);
  DocumentFile open_at(std::string_view path, ReadMode mode, PathPlace place) {
    return place == PathPlace::own_file ? open_file(path, mode) : open_path(path, mode);
  }

  // "X:\QF\dddd\name" on the disc drive; dddd is "0000" for a name of fewer than 8 characters.
  std::string selection_path(std::string_view name) const;
  // "X:\QF\AB\ABC.pkg" on the disc drive.
  std::string package_path(std::string_view package_name) const;

 private:
  struct Directory {
    long file_length = 0;
    std::vector<PackageMember> members;  // in file order
  };
  DocumentFile open_member(std::string_view path, ReadMode mode);
  // The empty file of an open that failed: the disc's reason when it gave one (a fault the
  // open met), else `why`; `missing` when the disc gave none and the file is not there.
  DocumentFile refused(std::string why, bool missing);
  // The package's directory, read on first use; nullptr when the package is missing or damaged.
  const Directory* directory(const std::string& package_path, platform::File& package);

  platform::Dos* dos_ = nullptr;
  char disc_drive_ = 'C';
  bool packed_ = false;
  std::map<std::string, Directory> directories_;  // by package path
};

}  // namespace qf
