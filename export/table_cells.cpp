/*
 * Cuts lines into cells by finding the column starts once and slicing the rows at them. The first
 * line made of dashes and blanks alone supplies the starts and parts the headings from the rows;
 * failing that, the starts come from the blank columns and there are no headings. Either way a row
 * gets as many cells as there are starts, which is also the column count.
 */
#include "export/table_cells.h"

#include <algorithm>

#include "format/char_class.h"

namespace qf {

namespace {

bool is_blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// The starts of the dash runs of a rule line, or none when the line is not one.
std::vector<std::size_t> rule_columns(std::string_view line) {
  // A rule of three dashes, two blanks and six dashes gives 0 and 5.
  std::vector<std::size_t> starts;
  bool in_run = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '-') {
      if (!in_run) starts.push_back(i);
      in_run = true;
    } else if (line[i] == ' ') {
      in_run = false;
    } else {
      return {};
    }
  }
  return starts;
}

// Column starts at the gutters: a column begins where some line has a character after a
// position that is blank on every line.
std::vector<std::size_t> gutter_columns(const std::vector<std::string>& lines) {
  std::size_t width = 0;
  for (const std::string& l : lines) width = std::max(width, l.size());
  // If the lines between them use positions 0, 1, 4 and 5, columns start at 0 and 4. One position
  // blank on all lines is enough to part two columns.
  std::vector<bool> used(width, false);
  for (const std::string& l : lines)
    for (std::size_t i = 0; i < l.size(); ++i)
      if (l[i] != ' ') used[i] = true;
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < width; ++i)
    if (used[i] && (i == 0 || !used[i - 1])) starts.push_back(i);
  // Keeps one column even when there are no lines to measure.
  if (starts.empty()) starts.push_back(0);
  return starts;
}

std::vector<std::string> cut(std::string_view line, const std::vector<std::size_t>& starts) {
  std::vector<std::string> cells;
  for (std::size_t c = 0; c < starts.size(); ++c) {
    const std::size_t from = starts[c];
    const std::size_t to = c + 1 < starts.size() ? starts[c + 1] : std::string_view::npos;
    // A line that ends before the column gives an empty cell; the last column takes the rest of
    // the line.
    cells.push_back(from < line.size() ? trimmed(line.substr(from, to == std::string_view::npos ? to : to - from))
                                       : std::string());
  }
  return cells;
}

}  // namespace

TableCells table_cells(const std::vector<std::string>& lines) {
  TableCells t;
  std::size_t rule = lines.size();
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (is_blank(lines[i])) continue;
    starts = rule_columns(lines[i]);
    // The search stops at the first rule, so later lines of dashes are cut as ordinary rows.
    if (!starts.empty()) {
      rule = i;
      break;
    }
  }
  std::vector<std::string> body;
  if (rule < lines.size()) {
    for (std::size_t i = 0; i < rule; ++i)
      if (!is_blank(lines[i])) t.heading.push_back(cut(lines[i], starts));
    body.assign(lines.begin() + static_cast<std::ptrdiff_t>(rule) + 1, lines.end());
  } else {
    for (const std::string& l : lines)
      if (!is_blank(l)) body.push_back(l);
    starts = gutter_columns(body);
  }
  for (const std::string& l : body)
    if (!is_blank(l)) t.rows.push_back(cut(l, starts));
  t.columns = static_cast<int>(starts.size());
  return t;
}

}  // namespace qf
