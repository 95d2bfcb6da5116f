#pragma once
// How F10 and Shift-F10 pass the rows of a long document at once: a hit begins with one of a
// few words, and a look through the text for the first of them tells a stretch of the document
// (in file offsets) where none starts. Rows inside the stretch hold no hit; only at its ends is
// the text looked through again, forward from the row, or back by a block at most, so that
// the rows above need no look of their own.
#include <cstddef>
#include <functional>
#include <string_view>

#include "format/disc_layout.h"
#include "documents/text_window.h"

namespace qf {

// The text a scan may look through: the window's bytes from its lowest line on, which follow
// one another in the document, and the file offset of the first.
struct ScanText {
  std::string_view bytes;
  long start = 0;
  long end() const { return start + static_cast<long>(bytes.size()); }
  std::string_view from(long at, long until) const {
    return bytes.substr(static_cast<std::size_t>(at - start), static_cast<std::size_t>(until > at ? until - at : 0));
  }
};

class HitScan {
 public:
  // Whether a hit may begin on the row [row, row_end) (file offsets). `scan_text()` gives the
  // text to look through, asked for only when the known stretch does not answer;
  // `first_possible(text)` is where in `text` the first word that a hit begins with starts,
  // or text.size().
  template <class Text, class FirstPossible>
  bool may_begin(long row, long row_end, const Text& scan_text, const FirstPossible& first_possible);

  // The stretch known to hold no such word: [clear_from, clear_to), and at clear_to one
  // starts when `found`, else the text looked through ended there.
  long clear_from() const { return clear_from_; }
  long clear_to() const { return clear_to_; }
  bool found() const { return found_; }

 private:
  // The stretch found afresh, or widened back, from the text around the row.
  bool look(const ScanText& text, long row, long row_end, const std::function<std::size_t(std::string_view)>& first_possible);

  long clear_from_ = 0;
  long clear_to_ = 0;
  bool found_ = false;
};

template <class Text, class FirstPossible>
bool HitScan::may_begin(long row, long row_end, const Text& scan_text, const FirstPossible& first_possible) {
  if (row >= clear_from_ && row_end <= clear_to_) return false;
  if (row >= clear_from_ && row <= clear_to_ && clear_to_ < row_end && found_) return true;
  return look(scan_text(), row, row_end, first_possible);
}

}  // namespace qf
