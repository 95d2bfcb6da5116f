#pragma once
// A document's text held in a few 2048-byte blocks, however large the document: slot 0 always
// holds block 0 (the header and the start of the body), the other slots a run of consecutive
// blocks from `first` on. Offsets are offsets into the window, so that while `first` is 1 they
// are file offsets.
//
// Text is normalised as it is read: CR and LF become NUL (every line ends in two NULs), every
// other character below 32 becomes a blank. When the end of the document is in the window,
// trailing blanks and control characters are removed and CR LF NUL appended, so the text ends
// with one empty line.
#include <functional>
#include <vector>

namespace qf {

inline constexpr int BLOCK_SIZE = 2048;

class TextWindow {
 public:
  // Reads block `block` into `out` (BLOCK_SIZE bytes): the bytes read, 0 or less for none.
  using BlockReader = std::function<long(long block, char* out)>;

  TextWindow(int slots, long document_length, BlockReader reader);

  // Brings blocks first, first + 1, ... into the window.
  void load(int first);
  void load_last() { load(last_first()); }
  int first() const { return first_; }
  int slots() const { return slots_; }
  // One block more for lines too long for the window: at its end, or at its front (the block
  // before `first`). Returns how far offsets into the window move (BLOCK_SIZE or 0).
  int grow(bool at_front);
  int last_first() const;
  int block_count() const { return block_count_; }
  bool more_after() const { return first_ + slots_ - 1 < block_count_; }
  // The lowest offset a line may start at: the body in block 0, or the window's run of blocks.
  int lowest(int body) const { return first_ == 1 ? body : BLOCK_SIZE; }

  int valid() const { return valid_; }
  bool has_line(int offset) const { return offset >= 0 && offset < valid_; }
  int line_length(int offset) const;
  // Whether the line at `offset` ends inside the window.
  bool line_complete(int offset) const;
  const char* line(int offset) const { return bytes_.data() + offset; }
  // Where the line after the one at `offset` starts, or -1 past the end of the text.
  int next_line(int offset) const;
  // Where the line before the one at `offset` starts, not below `lower`.
  int previous_line(int offset, int lower) const;
  // Where the text's closing empty line starts (the end must be in the window).
  int last_line() const { return valid_ > 0 ? valid_ - 1 : 0; }

 private:
  int slots_;
  int block_count_;
  BlockReader reader_;
  int first_ = 1;
  int valid_ = 0;
  std::vector<char> bytes_;
};

}  // namespace qf
