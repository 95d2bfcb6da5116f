#pragma once
// The lines of a TextWindow laid out on the rows of a screen, and the moves both viewers make:
// a line up or down, a fresh layout, the last page. Every row holds the window offset of its
// line, or NONE past the end of the text.
#include <vector>

#include "documents/text_window.h"

namespace qf {

class TextRows {
 public:
  static constexpr int NONE = -1;

  // `ahead`: slide the window on when fewer bytes than this lie beyond the bottom row's line;
  // `back_below`: slide it back when the top row's offset is below this.
  TextRows(TextWindow& window, int rows, int body, int ahead, int back_below);

  int count() const { return static_cast<int>(rows_.size()); }
  int at(int r) const { return rows_[static_cast<std::size_t>(r)]; }
  int top() const { return rows_.front(); }
  int bottom() const { return rows_.back(); }
  const std::vector<int>& rows() const { return rows_; }
  // The top row shows the body's first line (or there is no body at all).
  bool at_body_top() const { return top() == NONE || (window_.first() == 1 && top() == body_); }

  void layout(int start);
  void layout_body() { layout(body_); }
  // The start of the line after row r's line, or NONE.
  int next_of(int r);
  // Up one line: the new bottom row takes the line after the old one (or NONE).
  void scroll_up();
  // Down one line: the new top row takes the line before the old one.
  void scroll_down();
  // The last page: the text's closing line on row `last_row`, the rows below it NONE.
  void show_end(int last_row);
  // Slides the window by a block when the rows near either of its ends.
  void keep_window();

 private:
  void complete(int& offset);
  void grow(bool at_front, int& offset);
  // More of the document past the window's end (or before its run): the window grows while it
  // may, then slides, dropping only what lies before the top row (after the rows' lines).
  // False when there is none to be had.
  bool room_after(int& offset);
  bool room_before(int& offset);
  // The start of the line before the one at `offset`, the window grown at its front as needed.
  int line_before(int offset);
  void shift(int by);

  TextWindow& window_;
  std::vector<int> rows_;
  int body_;
  int ahead_;
  int back_below_;
};

}  // namespace qf
