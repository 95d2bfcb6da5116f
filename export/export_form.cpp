#include "export/export_form.h"

#include <algorithm>

#include "export/document_text.h"

namespace qf {

namespace {

// A table is cut into cells from all its lines at once; a larger one is given as text, read as
// it goes, so that a table file of any size is exported in bounded memory.
constexpr long TABLE_CELLS_MOST = 4L << 20;

}  // namespace

std::optional<TableCells> BodyText::cells() {
  if (!table_ || file_.length() - body_position_ > TABLE_CELLS_MOST) return std::nullopt;
  std::vector<std::string> lines;
  for_each_body_line(file_, body_position_, [&lines](std::string_view l) { lines.emplace_back(l); });
  return table_cells(lines);
}

void BodyText::pieces(const std::function<void(std::string_view, bool)>& piece) {
  for_each_body_piece(file_, body_position_, piece);
}

}  // namespace qf
