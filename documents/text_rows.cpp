#include "documents/text_rows.h"

#include <algorithm>

namespace qf {

TextRows::TextRows(TextWindow& window, int rows, int body, int ahead, int back_below)
    : window_(window), rows_(static_cast<std::size_t>(std::max(rows, 1)), NONE), body_(body), ahead_(ahead),
      back_below_(back_below) {}

void TextRows::shift(int by) {
  if (by == 0) return;
  for (int& r : rows_)
    if (r != NONE) r += by;
}

void TextRows::grow(bool at_front, int& offset) {
  const int by = window_.grow(at_front);
  shift(by);
  if (offset != NONE) offset += by;
}

// A line that runs on past the window's end makes the window grow, so that no line is cut
// short by where its blocks happen to lie.
void TextRows::complete(int& offset) {
  while (window_.has_line(offset) && !window_.line_complete(offset) && window_.more_after()) grow(false, offset);
}

void TextRows::layout(int start) {
  int at = window_.has_line(start) ? start : NONE;
  if (at != NONE) complete(at);
  for (int r = 0; r < count(); ++r) {
    rows_[static_cast<std::size_t>(r)] = at;
    if (at != NONE && r + 1 < count()) at = next_of(r);
  }
}

int TextRows::next_of(int r) {
  int at = rows_[static_cast<std::size_t>(r)];
  if (at == NONE) return NONE;
  int next = window_.next_line(at);
  while (next == NONE && window_.more_after()) {
    grow(false, at);
    next = window_.next_line(at);
  }
  if (next != NONE) complete(next);
  return next;
}

void TextRows::scroll_up() {
  const int next = next_of(count() - 1);
  std::move(rows_.begin() + 1, rows_.end(), rows_.begin());
  rows_.back() = next;
}

// Near the window's first block the line before may begin before the window: it grows there.
void TextRows::scroll_down() {
  int first = top();
  int previous = window_.previous_line(first, window_.lowest(body_));
  while (window_.first() > 1 && previous <= BLOCK_SIZE) {
    grow(true, first);
    previous = window_.previous_line(first, window_.lowest(body_));
  }
  std::move_backward(rows_.begin(), rows_.end() - 1, rows_.end());
  rows_.front() = previous;
}

void TextRows::show_end(int last_row) {
  last_row = std::clamp(last_row, 0, count() - 1);
  for (;;) {
    window_.load_last();
    const int lower = window_.lowest(body_);
    for (int r = last_row + 1; r < count(); ++r) rows_[static_cast<std::size_t>(r)] = NONE;
    int at = window_.last_line();
    bool fits = true;
    for (int r = last_row; r >= 0; --r) {
      rows_[static_cast<std::size_t>(r)] = at;
      if (r > 0 && at <= lower) {
        if (window_.first() > 1) {
          fits = false;
          break;
        }
        // Fewer lines than a page: the text starts at the top.
        layout(lower);
        return;
      }
      at = window_.previous_line(at, lower);
    }
    if (fits && (window_.first() == 1 || top() > BLOCK_SIZE)) return;
    int none = NONE;
    grow(false, none);
  }
}

// Forward, no row may lie in the first blocks the slide drops; back, none in the last block.
void TextRows::keep_window() {
  auto survive = [&](bool forward) {
    for (const int r : rows_)
      if (r != NONE && (forward ? r < 2 * BLOCK_SIZE : r + BLOCK_SIZE >= window_.slots() * BLOCK_SIZE)) return false;
    return true;
  };
  const int last = bottom();
  if (last != NONE && window_.valid() - last < ahead_ && window_.more_after() && survive(true)) {
    window_.load(window_.first() + 1);
    shift(-BLOCK_SIZE);
  } else if (window_.first() > 1 && top() != NONE && top() < back_below_ && survive(false)) {
    window_.load(window_.first() - 1);
    shift(BLOCK_SIZE);
  }
}

}  // namespace qf
