#pragma once
// The contents levels and the shared list of catalogue entries.
#include <array>
#include <cstdint>
#include <string>

#include "format/entry_wrap.h"
#include "format/disc_layout.h"

namespace qf {

inline constexpr int ENTRY_CODE_MAX = 12;

// One line of an entry list. An entry is its first line (kind 'S' or 'A') with the 'C' lines
// that follow it.
struct EntryLine {
  std::string text;          // at most 76 characters
  char kind = ' ';           // 'S' or 'A' on an entry's first line, 'C' after it, ' ' unused
  std::string code;          // first line: the entry's code or DocumentName, or its audio clip
  std::uint16_t number = 0;  // first line: the record of the entry's sub-list, 0 for a leaf
  std::string audio;         // first line of an 'S' entry: the audio clip attached to it
  int length() const { return static_cast<int>(text.size()); }
};

struct EntryList {
  int count = 0;
  std::array<EntryLine, MAX_ENTRY_LINES> lines{};
  // Starts a new list.
  void clear() {
    for (int i = 0; i < count; ++i) lines[static_cast<std::size_t>(i)] = EntryLine{};
    count = 0;
  }
};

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
