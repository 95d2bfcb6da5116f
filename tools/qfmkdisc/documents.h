// Documents as the builder writes them under QF.
//
// A text document, table or text file: CR LF lines. First "#" comment lines, then the
// tagged header fields, each value closed by '}':
//   $Unique_ID{..}  $Title{..}  $Author{a; b}  $Subject{..}  $Journal{..}
//   $Volume{..}  $Date{..}  $Log{ one selection a line: description*NAME[, CLIP] }
// Title, subject and author lists run over several lines when long (the program joins
// them with one blank). The body follows on the next line.
//
// Names: nine characters, a two-character prefix of the database, three base-36
// digits and the extension, e.g. KJ0A3.txt. In the plain layout a file lies in
// QF\<first four characters>\; in the packed layout a document is member <characters
// 4-5> of the package QF\<first two>\<first three>.pkg:
//   offset 0   14 bytes  "QF PACKAGE" and zeros (not read by the program)
//   offset 14  int16     number of directory entries
//   offset 16  uint16    0
//   offset 18  uint32    0 (not read)
//   offset 22  entries of 14 bytes: member name (NUL-terminated, at most 5 characters),
//              uint32 offset of the member from the start of the file, uint32 length
//   then the members' bytes, in directory order.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/qfmkdisc/source.h"

namespace qfmkdisc {

struct LogItem {
  std::string description;
  std::string name;
  std::string clip;  // second name, or empty
};

// The file's bytes: header fields from `text`, the selection list, then the body.
std::string document_bytes(const SourceText& text, const std::vector<LogItem>& log);

// The body lines as written (the index writer reads them as they stand on the disc).
std::vector<std::string> written_body(const SourceText& text);
// The same, moved out of `text`, whose body is left empty.
std::vector<std::string> take_written_body(SourceText& text);

// The author field's value as written, names separated by "; ".
std::string written_authors(const SourceText& text);

struct PackageMember {
  std::string name;  // at most 5 characters
  std::string data;
};
std::string package_bytes(const std::vector<PackageMember>& members);
// A package's header and directory for members of these names and sizes, in this order: the
// members' bytes follow it, so a package can be written without being gathered in one piece.
std::string package_head(const std::vector<std::pair<std::string, std::size_t>>& members);

constexpr int MAX_PACKAGE_MEMBERS = 32767;

}  // namespace qfmkdisc
