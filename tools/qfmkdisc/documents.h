// Documents as the builder writes them under QF.
//
// A text document, table or text file: CR LF lines. First "#" comment lines, then the
// tagged header fields of format/document_header_format.h (the title always, the others
// when the source gives them, the selections as the $Log list), then the body.
//
// Names: nine characters, a two-character prefix of the database, three base-36
// digits and the extension, e.g. KJ0A3.txt; where a name puts its file, and the packages
// of the packed layout, are in format/package_format.h.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "format/document_header_format.h"
#include "tools/qfmkdisc/source.h"

namespace qfmkdisc {

// The file's bytes: header fields from `text`, the selection list, then the body.
std::string document_bytes(const SourceText& text, const std::vector<qf::Selection>& log);

// The body lines as written (the index writer reads them as they stand on the disc).
std::vector<std::string> written_body(const SourceText& text);
// The same, moved out of `text`, whose body is left empty.
std::vector<std::string> take_written_body(SourceText& text);

// The author field's value as written, names separated by "; ".
std::string written_authors(const SourceText& text);

// A package's member and its bytes.
struct MemberBytes {
  std::string name;  // at most 5 characters
  std::string data;
};
// A whole package: its head and directory, then the members' bytes in this order.
std::string package_bytes(const std::vector<MemberBytes>& members);

}  // namespace qfmkdisc
