/*
 * Reads the marker lines of the help and message files and prepares help text for showing.
 */
#include "format/help_format.h"

#include <climits>

#include "format/char_class.h"

namespace qf {

int scan_marker(std::string_view line, char kind, int wanted, int* numbers) {
  if (line.size() < 2 || line[0] != '#' || line[1] != kind) return 0;
  std::size_t i = 2;
  int found = 0;
  // Stops at the first thing that is not a number; entries of numbers past the returned count are
  // left untouched.
  while (found < wanted) {
    while (i < line.size() && is_white_space(line[i])) ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
    if (i >= line.size() || !is_digit(line[i])) break;
    long v = 0;
    while (i < line.size() && is_digit(line[i])) {
      // Further digits are still consumed after the value reaches INT_MAX, so they are not taken
      // for the next number.
      if (v < INT_MAX) v = v * 10 + (line[i] - '0');
      ++i;
    }
    if (v > INT_MAX) v = INT_MAX;
    numbers[found++] = static_cast<int>(negative ? -v : v);
  }
  return found;
}

bool is_end_marker(std::string_view line) { return line.size() > 2 && line[0] == '#' && line[2] == 'E'; }

std::string help_text_line(std::string line) {
  if (!line.empty() && line.back() == '\n') line.pop_back();
  // Only the last quote cuts, so quotes within the text stay; a CR after it goes too.
  if (const std::size_t quote = line.rfind('"'); quote != std::string::npos) line.resize(quote);
  for (std::size_t i = 0; i < 2 && i < line.size(); ++i) line[i] = ' ';
  return line;
}

}  // namespace qf
