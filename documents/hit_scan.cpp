#include "documents/hit_scan.h"

#include <algorithm>

namespace qf {

bool HitScan::look(const ScanText& text, long row, long row_end,
                   const std::function<std::size_t(std::string_view)>& first_possible) {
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
