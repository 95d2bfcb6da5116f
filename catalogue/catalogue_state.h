#pragma once
// The disc's catalogue and the chosen database: the open MENUTEXT.DAT with its last record
// read, the MENUTEXT.IDX entries, the database list, the chosen database and its excluded
// words. The file layouts are described in catalogue/catalogue.h.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "format/disc_layout.h"
#include "platform/file.h"
#include "search/search_types.h"

namespace qf {

inline constexpr int CATALOGUE_RECORD_READ = 126;  // the line end is never read
inline constexpr int MAX_DATABASES = 22;
inline constexpr int DATABASE_TITLE_MAX = 76;
inline constexpr int DATABASE_CODE_MAX = 8;
inline constexpr int EXCLUDED_WORDS_SIZE = 2430;
inline constexpr int EXCLUDED_WORD_PIECE = 29;

// What a section head's first code says about its section. Only the A family changes
// behaviour: its stand-alone audio records are entries of their own.
enum class SectionKind { other = 0, i_family = 1, a_family = 2 };

// The fields of one catalogue record. A parse sets only the fields of its record type and
// leaves the others as the previous record had them.
struct CatalogueRecord {
  char type = ' ';           // '*', 'S', 'A', 'C', 'M' or whatever byte 0 holds
  bool two_code = false;     // 'S' with ':' at offset 1
  std::string first_code;    // two-code 'S': 9 characters; title entry: its DocumentName
  std::string second_code;   // two-code 'S' and 'M': 9 characters; title entry: 8 blanks
  std::uint16_t number = 0;  // sub-list or section head record; 0 for a leaf
  std::string text;          // up to 100 characters, leading blanks kept, trailing removed
  std::string audio_name;    // 'A': the clip name, or empty when it names no audio
};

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
  SectionKind section_kind = SectionKind::other;

  // MENUTEXT.IDX: entry d is the title record of document d (the low 16 bits are used).
  std::vector<std::uint32_t> index;

  std::array<DatabaseEntry, MAX_DATABASES> databases{};
  int database_count = 0;
  bool window_created = false;  // window 3 is made on the disc cycle's first list

  CurrentDatabase current;
  ExcludedWords excluded;
};

}  // namespace qf
