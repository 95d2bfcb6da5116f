/*
 * Finds the blanks at which catalogue texts break to fit a line, and builds the indented line that
 * carries the rest.
 */
#include "format/entry_wrap.h"

#include <algorithm>

namespace qf {

FirstRecordSplit split_first_record(std::string_view text) {
  if (text.size() <= ENTRY_LINE_WIDTH) return {};
  FirstRecordSplit split{false, ENTRY_LINE_WIDTH, ENTRY_LINE_WIDTH + 1};
  // A blank at index 76 is itself the break: the line keeps 76 characters and the rest starts at
  // 77.
  if (text[ENTRY_LINE_WIDTH] != ' ') {
    const std::size_t blank = text.substr(0, ENTRY_LINE_WIDTH).find_last_of(' ');
    // A text with no blank to break at is cut at the line's width, nothing of it lost.
    if (blank == std::string_view::npos || blank == 0) {
      split.rest_at = ENTRY_LINE_WIDTH;
    } else {
      split.line_end = blank;
      split.rest_at = blank + 1;
    }
  }
  return split;
}

JoinSplit split_joined_record(std::size_t line_length, std::string_view text) {
  if (line_length + text.size() <= ENTRY_LINE_WIDTH) return {};
  JoinSplit split{false, 0};
  if (line_length < ENTRY_LINE_WIDTH && !text.empty()) {
    // With 70 characters on the line, the search starts at index 6, since text[0, 6) just fits. It
    // ends at 1 because 0 means no break.
    for (std::size_t s = std::min(ENTRY_LINE_WIDTH - line_length, text.size() - 1); s >= 1; --s) {
      if (text[s] == ' ') {
        split.blank = s;
        break;
      }
    }
  }
  return split;
}

std::string wrapped_entry_line(std::string_view rest) {
  std::string line(ENTRY_WRAP_INDENT);
  line += rest;
  line += ' ';
  return line;
}

}  // namespace qf
