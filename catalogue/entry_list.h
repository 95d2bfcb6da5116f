#pragma once
// Catalogue entries as the contents and the title list show them: lines of at most 76
// characters in an EntryList, each knowing the entry it belongs to. The catalogue builds them
// (catalogue/catalogue.h: append_entry and the lists made of it, in entry_list.cpp).
#include <array>
#include <cstdint>
#include <string>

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

// The text of an entry's lines as one line: each wrapped line joins the one before with a
// blank, as the disc builder's listing writes them.
std::string joined_entry_text(const EntryList& list, int first_line, int end_line);

}  // namespace qf
