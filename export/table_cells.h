#pragma once
// A table's lines (a .tab file's body, laid out in columns of blanks) cut into rows of cells.
//
// A rule line of dashes under the headings ("---  ------  -----") gives the columns: each run
// of dashes starts one, and a cell runs from its column's start to the next column's; the
// lines above the rule are heading rows. A table without a rule is cut at the gutters, the
// columns that are blank on every line.
#include <string>
#include <string_view>
#include <vector>

namespace qf {

struct TableCells {
  std::vector<std::vector<std::string>> heading;  // rows above the rule
  std::vector<std::vector<std::string>> rows;
  int columns = 0;
};

// Cells keep the table's own characters, without their surrounding blanks; empty lines are no
// rows.
TableCells table_cells(const std::vector<std::string>& lines);

}  // namespace qf
