#pragma once
// A document's text held in a few 2048-byte blocks, however large the document: slot 0 always
// holds block 0 (the header and the start of the body), the other slots a run of consecutive
// blocks from `first` on. Offsets are offsets into the window, so that while `first` is 1 they
// are file offsets.
//
// Text is cut into lines as documents/line_rule.h says, as it is read: CR and LF become NUL
// (every line ends in two bytes, the first a NUL), every other character below 32 becomes a
// blank. When the end of the document is in the window, trailing blanks and control characters
// are removed and three NULs appended, so the text ends with one empty line.
//
// Moving the run keeps the blocks it still covers and reads only the others, so a slide by one
// block reads one block, and growing by a block reads that block alone.
//
// The window never holds more than TEXT_WINDOW_MAX_SLOTS blocks, whatever the document's size or
// the length of its lines: a line that runs on for a whole slice (LINE_SLICE bytes from a slice
// boundary of the document back, without a line end) is shown in slices, each boundary inside
// it ending the slice before as a line end would (its last two bytes, never shown on an
// 80-column row, become that end). The slices are the same whichever way the window is moved.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "documents/line_rule.h"

namespace qf {

inline constexpr int BLOCK_SIZE = 2048;
inline constexpr int LINE_SLICE_BLOCKS = 16;
inline constexpr int LINE_SLICE = LINE_SLICE_BLOCKS * BLOCK_SIZE;
// Room for a screen of the longest rows slices make (two slices each) and the run around them:
// 2 MB.
inline constexpr int TEXT_WINDOW_MAX_SLOTS = 1024;
inline constexpr int TEXT_WINDOW_MAX_ROWS = (TEXT_WINDOW_MAX_SLOTS - 4) / (2 * LINE_SLICE_BLOCKS);

class TextWindow {
 public:
  // Reads `count` consecutive blocks from `block` on into `out` (count x BLOCK_SIZE bytes): the
  // bytes read, 0 or less for none. Fewer than asked for end the text there.
  using BlockReader = std::function<long(long block, int count, char* out)>;

  TextWindow(int slots, std::int64_t document_length, BlockReader reader);

  // Brings blocks first, first + 1, ... into the window.
  void load(int first);
  void load_last() { load(last_first()); }
  int first() const { return first_; }
  int slots() const { return slots_; }
  // One block more for lines too long for the window: at its end, or at its front (the block
  // before `first`). Returns how far offsets into the window move (BLOCK_SIZE or 0). Nothing
  // changes once the window holds its most.
  int grow(bool at_front);
  bool can_grow() const { return slots_ < TEXT_WINDOW_MAX_SLOTS; }
  int last_first() const;
  int block_count() const { return block_count_; }
  bool more_after() const { return first_ + slots_ - 1 < block_count_; }
  // The lowest offset a line may start at: the body in block 0, or the window's run of blocks.
  int lowest(int body) const { return first_ == 1 ? body : BLOCK_SIZE; }

  int valid() const { return valid_; }
  bool has_line(int offset) const { return offset >= 0 && offset < valid_; }
  int line_length(int offset) const;
  // The line at `offset`, or its first `limit` characters when it is longer: without looking
  // further into a long line than that.
  std::string_view line_prefix(int offset, int limit) const;
  // Whether the line at `offset` ends inside the window.
  bool line_complete(int offset) const;
  // Whether a line ends at or after `from` (a NUL lies between `from` and the window's end).
  bool line_ends_after(int from) const;
  const char* line(int offset) const { return bytes_.data() + offset; }
  // Where the line after the one at `offset` starts, or -1 past the end of the text.
  int next_line(int offset) const;
  // Where the line before the one at `offset` starts, not below `lower`.
  int previous_line(int offset, int lower) const { return line_start_before(offset - LINE_END_BYTES, lower); }
  // The start of the line holding the byte before `from`: the first byte after a NUL, searched
  // back from `from`, or `lower` when none lies above it.
  int line_start_before(int from, int lower) const;
  // Where the text's closing empty line starts (the end must be in the window).
  int last_line() const { return valid_ > 0 ? valid_ - 1 : 0; }

 private:
  char* slot(int s) { return bytes_.data() + static_cast<std::ptrdiff_t>(s) * BLOCK_SIZE; }
  // Reads `count` slots from slot `s` on (normalised); the bytes read.
  int read_slots(int s, int count);
  // Reads the slots from `s` on, as far as the run goes or until a read comes up short.
  void fill_from(int s);
  void resize(int slots);
  // The end of the text: made when the document's end (or a failed read) is in the window, and
  // undone before the window changes, so that the bytes under it come back.
  void finish();
  void unfinish();
  // Whether the slice boundary at file offset `at` ends a slice: no line end in the slice before.
  // The blocks' line ends are known from the reads the window made; a block not read yet is
  // read for it.
  bool slice_cut_at(std::int64_t at);
  enum class Ends : std::uint8_t { unknown, none, some };
  Ends ends_of(long block) const;
  void note_ends(long block, const char* raw, long n);

  int slots_;
  int block_count_;
  BlockReader reader_;
  int first_ = 1;
  bool loaded_ = false;
  int raw_ = 0;    // bytes read into the slots, from slot 0 on without a gap
  int valid_ = 0;  // raw_, or where the text's end was made
  bool finished_ = false;
  int saved_at_ = 0;
  std::string saved_;  // the bytes that the end of the text covers
  std::vector<char> bytes_;
  // Whether each block holds a line end: a byte a block for the first blocks (4 MB for an 8 GB
  // document), a few remembered beyond them.
  std::vector<Ends> ends_;
  std::map<long, Ends> far_ends_;
  std::vector<char> scratch_;  // blocks read only to look for their line ends
  mutable int memo_offset_ = -1;  // the last line measured, as a long line is measured often
  mutable int memo_length_ = 0;
};

}  // namespace qf
