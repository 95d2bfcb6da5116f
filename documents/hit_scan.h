#pragma once
// How F10 and Shift-F10 pass the rows of a long document at once: a hit begins with one of a
// few words, and a look through the text for the first of them tells a stretch of the document
// (in file offsets) where none starts. Rows inside the stretch hold no hit; only at its ends is
// the text looked through again, forward from the row, or back by a block at most, so that
// the rows above need no look of their own.
#include <algorithm>
#include <cstddef>
#include <string_view>

#include "disc/disc_layout.h"
#include "documents/text_window.h"

namespace qf {

// The text a scan may look through: the window's bytes from its lowest line on, which follow
// one another in the document, and the file offset of the first.
struct ScanText {
  std::string_view bytes;
  long start = 0;
  long end() const { return start + static_cast<long>(bytes.size()); }
  std::string_view from(long at, long until) const {
    return bytes.substr(static_cast<std::size_t>(at - start), static_cast<std::size_t>(std::max(0L, until - at)));
  }
};

class HitScan {
 public:
  // Whether a hit may begin on the row [row, row_end) (file offsets). `first_possible(text)`
  // is where in `text` the first word that a hit begins with starts, or text.size().
  template <class FirstPossible>
  bool may_begin(const ScanText& text, long row, long row_end, const FirstPossible& first_possible);

  // The stretch known to hold no such word: [clear_from, clear_to), and at clear_to one
  // starts when `found`, else the text looked through ended there.
  long clear_from() const { return clear_from_; }
  long clear_to() const { return clear_to_; }
  bool found() const { return found_; }

 private:
  long clear_from_ = 0;
  long clear_to_ = 0;
  bool found_ = false;
};

template <class FirstPossible>
bool HitScan::may_begin(const ScanText& text, long row, long row_end, const FirstPossible& first_possible) {
  if (row >= clear_from_ && row_end <= clear_to_) return false;
  if (row >= clear_from_ && row <= clear_to_ && clear_to_ < row_end && found_) return true;
  // Going back, look up to the known stretch (and a word's length beyond it, for a word that
  // begins before it), from a block further back.
  const long window_end = text.end();
  const bool back = row < clear_from_ && clear_from_ <= window_end;
  const long until = back ? clear_from_ : window_end;
  const long look_to = back ? std::min(window_end, until + MAX_KEY_LENGTH) : window_end;
  if (back) {
    const long g = std::max(text.start, row - long{BLOCK_SIZE});
    const long first = static_cast<long>(first_possible(text.from(g, look_to)));
    if (first >= until - g) {
      clear_from_ = g;
      return clear_to_ < row_end;
    }
    if (g + first >= row) {
      clear_from_ = g;
      clear_to_ = g + first;
      found_ = true;
      return clear_to_ < row_end;
    }
  }
  const long at = static_cast<long>(first_possible(text.from(row, look_to)));
  if (at < until - row) {
    clear_from_ = row;
    clear_to_ = row + at;
    found_ = true;
  } else if (back) {
    clear_from_ = row;
  } else {
    clear_from_ = row;
    clear_to_ = until;
    found_ = false;
  }
  return clear_to_ < row_end;
}

}  // namespace qf
