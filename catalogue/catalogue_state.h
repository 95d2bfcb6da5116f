#pragma once
// The disc's catalogue and the chosen database: the open MENUTEXT.DAT with its last record
// read, the MENUTEXT.IDX entries, the database list, the chosen database and its excluded
// words. The file layouts are described in format/catalogue_format.h.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "format/catalogue_format.h"
#include "format/disc_layout.h"
#include "format/excluded_words_format.h"
#include "platform/file.h"
#include "search/search_types.h"

namespace qf {

// What a section head's first code says about its section. Only the A family changes
// behaviour: its stand-alone audio records are entries of their own.
enum SectionKind : int { SECTION_OTHER = 0, SECTION_I_FAMILY = 1, SECTION_A_FAMILY = 2 };

struct DatabaseEntry {
  std::string code;            // at most 8 characters
  std::string title;           // at most 76 characters
  std::uint16_t section = 0;   // record number of the section head
};

struct CurrentDatabase {
  std::string title;  // empty until a database is chosen
  std::string code;
  int selection = 0;  // index in the database list; the initial highlight
};

// The chosen database's words that a search refuses: consecutive NUL-terminated strings,
// ended by an empty string.
struct ExcludedWords {
  std::array<char, EXCLUDED_WORDS_SIZE> buffer{};
  bool empty() const { return buffer[0] == '\0'; }
  bool contains(std::string_view word) const {
    std::size_t i = 0;
    while (i < buffer.size() && buffer[i] != '\0') {
      std::size_t end = i;
      while (end < buffer.size() && buffer[end] != '\0') ++end;
      if (std::string_view(buffer.data() + i, end - i) == word) return true;
      i = end + 1;
    }
    return false;
  }
};

struct CatalogueState {
  platform::File file;  // MENUTEXT.DAT, open for a disc cycle
  CatalogueRecord record;
  std::array<char, CATALOGUE_RECORD_READ> record_bytes{};  // the 126 bytes last read
  int header_count = 0;
  bool packed_store = false;
  SectionKind section_kind = SECTION_OTHER;

  // MENUTEXT.IDX: entry d is the title record of document d (the low 16 bits are used).
  std::vector<std::uint32_t> index;

  std::array<DatabaseEntry, MAX_DATABASES> databases{};
  int database_count = 0;
  bool window_created = false;  // window 3 is made on the disc cycle's first list

  CurrentDatabase current;
  ExcludedWords excluded;
};

}  // namespace qf
