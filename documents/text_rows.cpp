#include "documents/text_rows.h"

#include <algorithm>

#include "documents/line_rule.h"

namespace qf {

TextRows::TextRows(TextWindow& window, int rows, int body, int ahead, int back_below)
    : window_(window), rows_(static_cast<std::size_t>(std::clamp(rows, 1, TEXT_WINDOW_MAX_ROWS)), NONE), body_(body), ahead_(ahead),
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

bool TextRows::room_after(int& offset) {
  if (!window_.more_after()) return false;
  if (window_.can_grow()) {
    grow(false, offset);
    return true;
  }
  const int top = rows_.front() != NONE ? std::min(rows_.front(), offset) : offset;
  const int d = std::min((top - BLOCK_SIZE) / BLOCK_SIZE, window_.last_first() - window_.first());
  if (top < BLOCK_SIZE || d < 1) return false;
  window_.load(window_.first() + d);
  shift(-d * BLOCK_SIZE);
  offset -= d * BLOCK_SIZE;
  return true;
}

bool TextRows::room_before(int& offset) {
  if (window_.first() <= 1) return false;
  if (window_.can_grow()) {
    const int by = window_.grow(true);
    shift(by);
    offset += by;
    return true;
  }
  int reach = offset + window_.line_length(offset) + LINE_END_BYTES;
  for (const int r : rows_)
    if (r != NONE) reach = std::max(reach, r + window_.line_length(r) + LINE_END_BYTES);
  const int d = std::min((window_.slots() * BLOCK_SIZE - reach) / BLOCK_SIZE, window_.first() - 1);
  if (d < 1) return false;
  window_.load(window_.first() - d);
  shift(d * BLOCK_SIZE);
  offset += d * BLOCK_SIZE;
  return true;
}

// A line that runs on past the window's end makes the window grow, so that no line is cut
// short by where its blocks happen to lie; a window at its most slides on instead. Each block
// added is looked through once.
void TextRows::complete(int& offset) {
  if (!window_.has_line(offset) || window_.line_complete(offset)) return;
  int looked = offset;
  while (!window_.line_ends_after(looked)) {
    const int before = offset;
    looked = window_.valid();
    if (!room_after(offset)) break;
    looked = std::min(looked + offset - before, window_.valid());
  }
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
  while (next == NONE && room_after(at)) next = window_.next_line(at);
  if (next != NONE) complete(next);
  return next;
}

void TextRows::scroll_up() {
  const int next = next_of(count() - 1);
  std::move(rows_.begin() + 1, rows_.end(), rows_.begin());
  rows_.back() = next;
}

// Near the window's first block the line before may begin before the window: it grows there,
// and the search for the line's start goes on from where it stopped.
int TextRows::line_before(int offset) {
  int lower = window_.lowest(body_);
  int previous = window_.previous_line(offset, lower);
  while (window_.first() > 1 && previous <= BLOCK_SIZE) {
    const int was = offset;
    if (!room_before(offset)) break;
    const int by = offset - was;
    const int looked = lower + by;
    lower = window_.lowest(body_);
    previous = window_.line_start_before(std::min(offset - LINE_END_BYTES, looked), lower);
  }
  return previous;
}

void TextRows::scroll_down() {
  const int previous = line_before(top());
  std::move_backward(rows_.begin(), rows_.end() - 1, rows_.end());
  rows_.front() = previous;
}

void TextRows::show_end(int last_row) {
  last_row = std::clamp(last_row, 0, count() - 1);
  window_.load_last();
  for (int r = last_row + 1; r < count(); ++r) rows_[static_cast<std::size_t>(r)] = NONE;
  rows_[static_cast<std::size_t>(last_row)] = window_.last_line();
  for (int r = last_row; r > 0; --r) {
    const int at = rows_[static_cast<std::size_t>(r)];
    if (window_.first() == 1 && at <= window_.lowest(body_)) {
      // Fewer lines than a page: the text starts at the top.
      layout(window_.lowest(body_));
      return;
    }
    rows_[static_cast<std::size_t>(r - 1)] = line_before(at);
  }
}

// The window slides by as many blocks as keep the rows clear of the margin on the other side,
// so that a long walk slides (and reads) seldom: forward, no row may lie in the blocks dropped
// and the top row keeps the margin behind it; back, no row's line may reach into the blocks
// dropped and the bottom row keeps the margin ahead of it. At least one block, where the rows
// allow it.
void TextRows::keep_window() {
  const int last = bottom();
  const int first = window_.first();
  if (last != NONE && window_.valid() - last < ahead_ && window_.more_after()) {
    int d = std::max(1, (top() - back_below_) / BLOCK_SIZE);
    d = std::min(d, window_.last_first() - first);
    if (d >= 1 && top() >= (d + 1) * BLOCK_SIZE) {
      window_.load(first + d);
      shift(-d * BLOCK_SIZE);
      return;
    }
  }
  if (first > 1 && top() != NONE && top() < back_below_) {
    const int end = window_.slots() * BLOCK_SIZE;
    int reach = 0;
    for (const int r : rows_)
      if (r != NONE) reach = std::max(reach, r + window_.line_length(r) + 1);
    int d = first - 1;
    d = std::min(d, (end - reach - 1) / BLOCK_SIZE);
    if (last != NONE) d = std::min(d, std::max(1, (end - last - ahead_) / BLOCK_SIZE));
    if (d >= 1) {
      window_.load(first - d);
      shift(d * BLOCK_SIZE);
    }
  }
}

}  // namespace qf
