#pragma once
// Where the contents screen left each level, and the copy of level 1 that it shows again.
#include <array>

#include "catalogue/entry_list.h"
#include "format/disc_layout.h"

namespace qf {

// Where a contents level was left: its first line shown and the highlight's offset from it.
struct SavedPosition {
  int first_line = -1;  // -1: none
  int offset = 0;
};

struct ContentsState {
  std::array<SavedPosition, MAX_CONTENTS_LEVELS + 1> saved{};  // by level, 1-14
  std::array<int, MAX_CONTENTS_LEVELS + 1> start_record{};     // by level
  EntryList level1_copy;         // the lines of level 1, kept by prepare_contents
  int prepared_section = 0;      // the section head level 1 was prepared from
};

}  // namespace qf
