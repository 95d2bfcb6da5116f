#pragma once
// How the texts of a catalogue entry's records become the lines of a list. The program wraps
// them when it reads a list, and the disc builder wraps them the same way to check that each
// line fits: one home, so that what the builder accepts is what the program shows.
#include <cstddef>
#include <string>
#include <string_view>

namespace qf {

inline constexpr std::size_t ENTRY_LINE_WIDTH = 76;
inline constexpr std::string_view ENTRY_WRAP_INDENT = "    ";

// Where an entry's first record breaks when it is wider than a line: the line keeps
// text[0, line_end), the next line wraps text[rest_at, end).
struct FirstRecordSplit {
  bool fits = true;
  std::size_t line_end = 0;
  std::size_t rest_at = 0;
};
FirstRecordSplit split_first_record(std::string_view text);

// Where a continuation record breaks when it joins a line of line_length characters: whole
// when it fits; else the line takes text[0, blank) and text[blank + 1, end) wraps, or, with no
// blank to break at (blank == 0), all of the text wraps.
struct JoinSplit {
  bool fits = true;
  std::size_t blank = 0;
};
JoinSplit split_joined_record(std::size_t line_length, std::string_view text);

// A wrapped line: the indent, the text and one blank (it may be wider than a line; the
// program cuts it, the builder refuses it).
std::string wrapped_entry_line(std::string_view rest);

}  // namespace qf
