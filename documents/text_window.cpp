#include "documents/text_window.h"

#include <algorithm>
#include <cstring>

namespace qf {

TextWindow::TextWindow(int slots, long document_length, BlockReader reader)
    : slots_(slots),
      block_count_(document_length <= 0 ? 0 : static_cast<int>((document_length + BLOCK_SIZE - 1) / BLOCK_SIZE)),
      reader_(std::move(reader)),
      bytes_(static_cast<std::size_t>(slots * BLOCK_SIZE + 3), '\0') {}

int TextWindow::last_first() const { return std::max(1, block_count_ - (slots_ - 1)); }

void TextWindow::load(int first) {
  first_ = std::clamp(first, 1, std::max(1, last_first()));
  std::fill(bytes_.begin(), bytes_.end(), '\0');
  valid_ = 0;
  bool at_end = true;
  // Slot 0 is block 0; slot s is block first + s - 1. A short or failed read ends the text.
  for (int slot = 0; slot < slots_; ++slot) {
    const long block = slot == 0 ? 0 : first_ + slot - 1;
    if (block >= block_count_) break;
    if (slot == 1 && first_ > 1 && valid_ < BLOCK_SIZE) break;
    const long n = std::min<long>(reader_(block, bytes_.data() + slot * BLOCK_SIZE), BLOCK_SIZE);
    valid_ = slot * BLOCK_SIZE + static_cast<int>(std::max(0L, n));
    if (n < BLOCK_SIZE) break;
    if (slot == slots_ - 1) at_end = block + 1 >= block_count_;
  }
  for (int i = 0; i < valid_; ++i) {
    auto& c = bytes_[static_cast<std::size_t>(i)];
    if (c == '\r' || c == '\n') c = '\0';
    else if (static_cast<unsigned char>(c) < 32) c = ' ';
  }
  if (!at_end) return;
  const int lower = first_ == 1 ? 0 : std::min(valid_, BLOCK_SIZE);
  while (valid_ > lower && static_cast<unsigned char>(bytes_[static_cast<std::size_t>(valid_ - 1)]) <= 32) --valid_;
  bytes_[static_cast<std::size_t>(valid_++)] = '\0';
  bytes_[static_cast<std::size_t>(valid_++)] = '\0';
  bytes_[static_cast<std::size_t>(valid_++)] = '\0';
}

int TextWindow::line_length(int offset) const {
  if (!has_line(offset)) return 0;
  const char* start = bytes_.data() + offset;
  const void* nul = std::memchr(start, '\0', static_cast<std::size_t>(valid_ - offset));
  return nul ? static_cast<int>(static_cast<const char*>(nul) - start) : valid_ - offset;
}

bool TextWindow::line_complete(int offset) const {
  return has_line(offset) && offset + line_length(offset) < valid_;
}

int TextWindow::grow(bool at_front) {
  const int old_first = first_;
  ++slots_;
  bytes_.assign(static_cast<std::size_t>(slots_ * BLOCK_SIZE + 3), '\0');
  load(at_front ? first_ - 1 : first_);
  return (old_first - first_) * BLOCK_SIZE;
}

int TextWindow::next_line(int offset) const {
  const int next = offset + line_length(offset) + 2;
  return next < valid_ ? next : -1;
}

int TextWindow::previous_line(int offset, int lower) const {
  int q = offset - 2;
  if (q <= lower) return lower;
  while (q > lower && bytes_[static_cast<std::size_t>(q - 1)] != '\0') --q;
  return q;
}

}  // namespace qf
