#include "documents/text_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "documents/line_rule.h"

namespace qf {

namespace {

// The blocks of a document of `length` bytes, in 64 bits; a count past what a window can address
// is held at that (a document of terabytes shows its first part).
int blocks_of(std::int64_t length) {
  if (length <= 0) return 0;
  const std::int64_t blocks = (length + BLOCK_SIZE - 1) / BLOCK_SIZE;
  return static_cast<int>(std::min<std::int64_t>(blocks, std::numeric_limits<int>::max() / 2));
}

}  // namespace

TextWindow::TextWindow(int slots, std::int64_t document_length, BlockReader reader)
    : slots_(std::clamp(slots, 2, TEXT_WINDOW_MAX_SLOTS)),
      block_count_(blocks_of(document_length)),
      reader_(std::move(reader)),
      bytes_(static_cast<std::size_t>(slots_) * BLOCK_SIZE + TEXT_CLOSING_BYTES, '\0') {}

namespace {
constexpr long TRACKED_BLOCKS = 1L << 22;
constexpr std::size_t FAR_BLOCKS_KEPT = 65536;
}  // namespace

TextWindow::Ends TextWindow::ends_of(long block) const {
  if (block < static_cast<long>(ends_.size())) return ends_[static_cast<std::size_t>(block)];
  const auto it = far_ends_.find(block);
  return it == far_ends_.end() ? Ends::unknown : it->second;
}

void TextWindow::note_ends(long block, const char* raw, long n) {
  for (long at = 0; at < n; at += BLOCK_SIZE, ++block) {
    const auto size = static_cast<std::size_t>(std::min<long>(BLOCK_SIZE, n - at));
    const Ends e = holds_line_end(raw + at, size) ? Ends::some : Ends::none;
    if (block < TRACKED_BLOCKS) {
      if (ends_.size() <= static_cast<std::size_t>(block)) ends_.resize(std::min<std::size_t>(static_cast<std::size_t>(block_count_), static_cast<std::size_t>(TRACKED_BLOCKS)), Ends::unknown);
      if (static_cast<std::size_t>(block) < ends_.size()) ends_[static_cast<std::size_t>(block)] = e;
    } else {
      if (far_ends_.size() >= FAR_BLOCKS_KEPT) far_ends_.clear();
      far_ends_[block] = e;
    }
  }
}

bool TextWindow::slice_cut_at(std::int64_t at) {
  if (at < LINE_SLICE) return false;
  const long last = static_cast<long>(at / BLOCK_SIZE) - 1;
  for (long b = last - LINE_SLICE_BLOCKS + 1; b <= last; ++b) {
    Ends e = ends_of(b);
    if (e == Ends::unknown) {
      // The run of blocks not read yet, read once to learn their line ends.
      long run = 1;
      while (b + run <= last && ends_of(b + run) == Ends::unknown) ++run;
      scratch_.resize(static_cast<std::size_t>(run) * BLOCK_SIZE);
      const long n = std::clamp<long>(reader_(b, static_cast<int>(run), scratch_.data()), 0, run * BLOCK_SIZE);
      if (n < run * BLOCK_SIZE) return false;  // a short read: no slice to cut
      note_ends(b, scratch_.data(), n);
      e = ends_of(b);
      if (e == Ends::unknown) return false;
    }
    if (e == Ends::some) return false;
  }
  return true;
}

// With 11 slots, 10 of them for the run, a document of 20 blocks gives 10, and the run ends on
// block 19.
int TextWindow::last_first() const { return std::max(1, block_count_ - (slots_ - 1)); }

int TextWindow::read_slots(int s, int count) {
  const long block = s == 0 ? 0 : first_ + s - 1;
  const long n = std::clamp<long>(reader_(block, count, slot(s)), 0, static_cast<long>(count) * BLOCK_SIZE);
  note_ends(block, slot(s), n);
  // The slice boundaries at the ends of the blocks read.
  std::vector<int> cuts;
  for (int i = 0; i < count && static_cast<long>(i + 1) * BLOCK_SIZE <= n; ++i)
    if ((block + i + 1) % LINE_SLICE_BLOCKS == 0 && slice_cut_at(static_cast<std::int64_t>(block + i + 1) * BLOCK_SIZE))
      cuts.push_back((i + 1) * BLOCK_SIZE);
  to_line_bytes(slot(s), static_cast<std::size_t>(n));
  // A cut ends the slice as a line end would: its last bytes become one.
  for (const int at : cuts) std::memset(slot(s) + at - LINE_END_BYTES, 0, LINE_END_BYTES);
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
  bytes_.resize(static_cast<std::size_t>(slots_) * BLOCK_SIZE + TEXT_CLOSING_BYTES, '\0');
}

void TextWindow::finish() {
  memo_offset_ = -1;
  finished_ = false;
  valid_ = raw_;
  if (raw_ == slots_ * BLOCK_SIZE && more_after()) return;
  const int lower = first_ == 1 ? 0 : std::min(raw_, BLOCK_SIZE);
  const int v = lower + static_cast<int>(text_end(bytes_.data() + lower, raw_ - lower));
  saved_at_ = v;
  saved_.assign(bytes_.data() + v, static_cast<std::size_t>(raw_ + TEXT_CLOSING_BYTES - v));
  std::memset(bytes_.data() + v, 0, TEXT_CLOSING_BYTES);
  valid_ = v + TEXT_CLOSING_BYTES;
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
  if (!can_grow()) return 0;
  unfinish();
  const int old_first = first_;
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
  const int next = offset + line_length(offset) + LINE_END_BYTES;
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
