#pragma once
// The grammar of a query line: up to six words, proximity brackets, one wildcard; and the
// parts of an author query.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "documents/char_class.h"
#include "search/search_types.h"

namespace qf {

struct WordRecord {
  std::string text;                  // at most 30 characters
  int documents = 0;                 // the key's documents; 0 for a place holder
  std::uint32_t postings_offset = 0;
  int proximity = 1;                 // the largest distance to the next word
};

struct ParsedLine {
  std::array<WordRecord, MAX_LINE_WORDS> words{};
  int count = 0;
  bool bracket = false;
  // For author lines: the parts of the query.
  std::string surname, first_name, middle_name;
  // "cat dog[3]" style text of the parse, for tests and diagnostics.
  std::string describe() const;
};

struct AuthorQuery {
  std::string surname, first_name, middle_name;
};

// 0, or a negative code: -1001 a wildcard in a line of several words, -1002 more than one
// wildcard character, -201 - n a bad bracket after n words.
int parse_query_line(int kind, std::string_view text, ParsedLine& out);
AuthorQuery split_author_query(std::string_view text);

}  // namespace qf
