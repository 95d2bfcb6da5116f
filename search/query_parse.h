#pragma once
// The grammar of a query line: up to six words, proximity brackets, one wildcard; the parts of
// an author query; and the words of a line as the viewer marks them.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "format/char_class.h"
#include "search/line_result.h"
#include "search/search_types.h"

namespace qf {

struct WordRecord {
  std::string text;                  // at most 30 characters
  int documents = 0;                 // the key's documents; 0 for a place holder
  std::uint32_t postings_offset = 0;
  std::uint32_t postings_end = 0;    // where the next key's postings begin (0: not known)
  int proximity = 1;                 // the largest distance to the next word
};

// A line's words as the viewer marks them: the group (a phrase, or words marked one by one
// when the line holds a bracket) and the words of two or more characters that go into the
// term list, as typed.
struct HighlightWords {
  std::vector<std::string> group;  // trailing apostrophes and hyphens removed; at most six
  std::vector<std::string> terms;  // unchanged
  int bracket = 0;
};

struct ParsedLine {
  IndexKind kind = IndexKind::words;  // the index the line was read for
  std::array<WordRecord, MAX_LINE_WORDS> words{};
  int count = 0;
  bool bracket = false;
  // For author lines: the parts of the query.
  std::string surname, first_name, middle_name;
  // A line the grammar refuses: wildcard_phrase, too_many_wildcards or bad_proximity.
  LineResult error;
  // Not filled for author lines, whose terms are the keys they matched.
  HighlightWords highlight;
  // "cat dog[3] (near)" style text of the parse (or of its error), for tests and diagnostics.
  std::string describe() const;
};

struct AuthorQuery {
  std::string surname, first_name, middle_name;
};

ParsedLine parse_query_line(IndexKind kind, std::string_view text);
AuthorQuery split_author_query(std::string_view text);

}  // namespace qf
