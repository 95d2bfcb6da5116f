#include "export/export_form.h"

#include <algorithm>

#include "export/document_text.h"
#include "export/text_forms.h"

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

void Paragraphs::piece(std::string_view text, bool line_ends) {
  if (!started_) {
    const std::size_t lead = std::min(text.find_first_not_of(' '), text.size());
    lead_ += lead;
    if (lead < text.size()) {
      start_line();
      text.remove_prefix(lead);
      w_.put(html_ ? html_text(text) : markdown_text(text, true));
      started_ = true;
    } else if (line_ends) {
      if (open_ && html_) w_.put("</p>\n");
      if (open_) ended_ = true;
      open_ = false;
    }
  } else {
    w_.put(html_ ? html_text(text) : markdown_text(text, false));
  }
  if (!line_ends) return;
  if (started_) open_ = true;
  started_ = false;
  lead_ = 0;
}

void Paragraphs::end() {
  if (open_) w_.put(html_ ? "</p>\n" : "\n");
  open_ = false;
}

void Paragraphs::start_line() {
  if (html_) w_.put(open_ ? "<br>\n" : "<p>");
  else w_.put(open_ ? "  \n" : ended_ ? "\n\n" : "");
  const std::string_view space = html_ || lead_ >= 4 ? "&nbsp;" : " ";
  constexpr std::size_t STRETCH = 1024;
  std::string stretch;
  for (std::size_t i = 0; i < std::min(lead_, STRETCH); ++i) stretch += space;
  for (std::size_t left = lead_; left > 0; left -= std::min(left, STRETCH))
    w_.put(std::string_view(stretch).substr(0, std::min(left, STRETCH) * space.size()));
}

}  // namespace qf
