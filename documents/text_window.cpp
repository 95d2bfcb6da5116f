/*
 * Fills the window's buffer from the reader and finds lines in it by searching for NULs. A load or
 * grow goes in a fixed order: unfinish puts back the bytes under the text's end, blocks are moved
 * or read while raw_ tracks how far the slots are filled, then finish makes the end anew and sets
 * valid_. The line queries take valid_ as their limit, so offsets and views held across a load or
 * grow must be shifted or fetched again.
 */
#include "documents/text_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qf {

namespace {

// Without branches, so that the compiler can do many bytes at once.
void normalise(char* text, int n) {
  auto* b = reinterpret_cast<unsigned char*>(text);
  for (int i = 0; i < n; ++i) {
    // Unsigned, so that characters from 128 up are not negative and taken for control characters.
    const unsigned char c = b[i];
    const unsigned char blank = c < 32 ? (c == '\r' || c == '\n' ? 0 : ' ') : c;
    b[i] = blank;
  }
}

}  // namespace

// The run needs at least one slot beside block 0's. The block count rounds up, so 2049 bytes make
// 2 blocks. The 3 spare bytes take the end of the text when every slot is full.
TextWindow::TextWindow(int slots, long document_length, BlockReader reader)
    : slots_(std::max(slots, 2)),
      block_count_(document_length <= 0 ? 0 : static_cast<int>((document_length + BLOCK_SIZE - 1) / BLOCK_SIZE)),
      reader_(std::move(reader)),
      bytes_(static_cast<std::size_t>(slots_ * BLOCK_SIZE + 3), '\0') {}

// With 11 slots, 10 of them for the run, a document of 20 blocks gives 10, and the run ends on
// block 19.
int TextWindow::last_first() const { return std::max(1, block_count_ - (slots_ - 1)); }

int TextWindow::read_slots(int s, int count) {
  const long block = s == 0 ? 0 : first_ + s - 1;
  const long n = std::clamp<long>(reader_(block, count, slot(s)), 0, static_cast<long>(count) * BLOCK_SIZE);
  normalise(slot(s), static_cast<int>(n));
  return static_cast<int>(n);
}

// Block 0 and the run are read apart unless the run begins at block 1, where they are one
// stretch of the document.
void TextWindow::fill_from(int s) {
  // The slots before `s` must already be full, as raw_ allows no gap.
  raw_ = s * BLOCK_SIZE;
  while (s < slots_) {
    const long block = s == 0 ? 0 : first_ + s - 1;
    if (block >= block_count_) break;
    const int count = s == 0 && first_ > 1 ? 1 : static_cast<int>(std::min<long>(slots_ - s, block_count_ - block));
    const int n = read_slots(s, count);
    raw_ = s * BLOCK_SIZE + n;
    if (n < count * BLOCK_SIZE) break;  // a short or failed read ends the text
    s += count;
  }
}

void TextWindow::resize(int slots) {
  slots_ = slots;
  bytes_.resize(static_cast<std::size_t>(slots_ * BLOCK_SIZE + 3), '\0');
}

void TextWindow::finish() {
  memo_offset_ = -1;
  finished_ = false;
  valid_ = raw_;
  if (raw_ == slots_ * BLOCK_SIZE && more_after()) return;
  // When the run starts past block 1 it does not follow on from block 0, so trimming stops at slot
  // 1.
  const int lower = first_ == 1 ? 0 : std::min(raw_, BLOCK_SIZE);
  int v = raw_;
  while (v > lower && static_cast<unsigned char>(bytes_[static_cast<std::size_t>(v - 1)]) <= 32) --v;
  saved_at_ = v;
  saved_.assign(bytes_.data() + v, static_cast<std::size_t>(raw_ + 3 - v));
  std::memset(bytes_.data() + v, 0, 3);
  // If v is 98, NULs lie at 98 to 100 and valid_ is 101: the closing empty line starts at 100, and
  // next_line from there reaches 102 and gives -1.
  valid_ = v + 3;
  finished_ = true;
}

void TextWindow::unfinish() {
  if (finished_) std::memcpy(bytes_.data() + saved_at_, saved_.data(), saved_.size());
  finished_ = false;
  valid_ = raw_;
  memo_offset_ = -1;
}

void TextWindow::load(int first) {
  first = std::clamp(first, 1, std::max(1, last_first()));
  if (loaded_ && first == first_) return;
  unfinish();
  const int d = first - first_;
  const int keep = slots_ - 1 - std::abs(d);
  // With 11 slots, going from 5 to 7 gives d = 2 and keep = 8: slots 3 to 10 move to 1 to 8, and
  // fill_from(9) reads blocks 15 and 16.
  if (loaded_ && keep > 0 && d > 0 && raw_ == slots_ * BLOCK_SIZE) {
    // Forward: the blocks still covered move to the front of the run; the new ones are read.
    std::memmove(slot(1), slot(1 + d), static_cast<std::size_t>(keep) * BLOCK_SIZE);
    first_ = first;
    fill_from(1 + keep);
  } else if (loaded_ && keep > 0 && d < 0 && raw_ >= (1 + keep) * BLOCK_SIZE) {
    // Back: the blocks still covered move up; the ones before them are read.
    std::memmove(slot(1 - d), slot(1), static_cast<std::size_t>(keep) * BLOCK_SIZE);
    first_ = first;
    const int n = read_slots(1, -d);
    // After a short read the text ends there, and the moved blocks behind the gap no longer count.
    raw_ = n < -d * BLOCK_SIZE ? BLOCK_SIZE + n : slots_ * BLOCK_SIZE;
  } else {
    first_ = first;
    fill_from(0);
  }
  loaded_ = true;
  finish();
}

int TextWindow::grow(bool at_front) {
  unfinish();
  const int old_first = first_;
  // Taken before resize raises slots_; if the old slots were not full, the text has already ended
  // and nothing is read at the end.
  const bool whole = raw_ == slots_ * BLOCK_SIZE;
  if ((at_front || !more_after()) && first_ > 1) {
    // The block before the run (also at the document's end, where there is nothing after it).
    resize(slots_ + 1);
    --first_;
    if (raw_ >= BLOCK_SIZE) {
      std::memmove(slot(2), slot(1), static_cast<std::size_t>(raw_ - BLOCK_SIZE));
      if (const int n = read_slots(1, 1); n < BLOCK_SIZE) raw_ = BLOCK_SIZE + n;
      else raw_ += BLOCK_SIZE;
    }
  } else {
    resize(slots_ + 1);
    if (whole) fill_from(slots_ - 1);
  }
  loaded_ = true;
  finish();
  return (old_first - first_) * BLOCK_SIZE;
}

int TextWindow::line_length(int offset) const {
  if (!has_line(offset)) return 0;
  if (offset == memo_offset_) return memo_length_;
  const char* start = bytes_.data() + offset;
  const void* nul = std::memchr(start, '\0', static_cast<std::size_t>(valid_ - offset));
  memo_offset_ = offset;
  // Without a NUL the line runs to the window's end, which line_complete recognises by the sum
  // reaching valid_.
  memo_length_ = nul ? static_cast<int>(static_cast<const char*>(nul) - start) : valid_ - offset;
  return memo_length_;
}

std::string_view TextWindow::line_prefix(int offset, int limit) const {
  if (!has_line(offset)) return {};
  const char* start = bytes_.data() + offset;
  if (offset == memo_offset_) return {start, static_cast<std::size_t>(std::min(memo_length_, limit))};
  // A search cut off at `limit` may miss the line's end, so its result is not kept in the memo.
  const auto n = static_cast<std::size_t>(std::min(limit, valid_ - offset));
  const void* nul = std::memchr(start, '\0', n);
  return {start, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - start) : n};
}

bool TextWindow::line_complete(int offset) const {
  return has_line(offset) && offset + line_length(offset) < valid_;
}

bool TextWindow::line_ends_after(int from) const {
  from = std::max(from, 0);
  return from < valid_ && std::memchr(bytes_.data() + from, '\0', static_cast<std::size_t>(valid_ - from)) != nullptr;
}

int TextWindow::next_line(int offset) const {
  const int next = offset + line_length(offset) + 2;
  return next < valid_ ? next : -1;
}

int TextWindow::line_start_before(int from, int lower) const {
  if (from <= lower) return lower;
  // previous_line passes offset - 2 to leave out the NULs ending the line before: for a line at
  // 105 the search covers bytes below 103, and a NUL at 99 gives 100.
  const void* nul = memrchr(bytes_.data() + lower, '\0', static_cast<std::size_t>(from - lower));
  return nul ? static_cast<int>(static_cast<const char*>(nul) - bytes_.data()) + 1 : lower;
}

}  // namespace qf
