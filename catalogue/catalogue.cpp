#include "catalogue/catalogue.h"

#include <algorithm>

namespace qf {

int read_catalogue_record(CatalogueState& c, int n) {
  if (n < 1 || !c.file) return -1;
  std::array<char, CATALOGUE_RECORD_READ> bytes;
  bytes.fill(' ');
  // Lists read their records in runs of neighbours, and a title list's entries lie spread
  // over the file: the file's buffer holds a block of 128 records.
  c.file.reserve_block(128 * CATALOGUE_RECORD_SIZE);
  if (c.file.read_at(static_cast<long>(n - 1) * CATALOGUE_RECORD_SIZE, bytes.data(), bytes.size()) == 0) return -1;
  c.record_bytes = bytes;
  parse_catalogue_record(bytes.data(), c.record);
  return 0;
}

SectionKind section_kind_of(std::string_view code) {
  if (names_audio_section(code)) return SECTION_A_FAMILY;
  if (names_image_section(code)) return SECTION_I_FAMILY;
  return SECTION_OTHER;
}

int load_catalogue_index(platform::Dos& dos, CatalogueState& c, std::string_view path) {
  platform::File f = platform::File::open(dos, path, "rb");
  if (!f) return -1;
  // Without a length, as many bytes as there can be documents are tried.
  long bytes = f.length();
  if (bytes < 0) bytes = MAX_DOCUMENTS;
  bytes = std::min(bytes, static_cast<long>(MAX_DOCUMENTS) * CATALOGUE_INDEX_ENTRY_SIZE);
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(bytes));
  const std::size_t got = f.read(raw.data(), raw.size());
  c.index = decode_catalogue_index(std::span(raw.data(), got));
  return 0;
}

void read_database_list(CatalogueState& c, bool reload) {
  auto trim_right = [](std::string s) {
    const std::size_t end = s.find_last_not_of(' ');
    s.resize(end == std::string::npos ? 0 : end + 1);
    return s;
  };
  if (reload) c.packed_store = false;
  c.header_count = 0;
  int n = 1;
  while (read_catalogue_record(c, n) == 0) {
    if (n == 1 && reload) c.packed_store = has_packed_mark(c.record_bytes.data());
    if (c.record.type != '*') break;
    ++c.header_count;
    ++n;
  }

  // The record after the last header is not a database entry, whatever it holds.
  c.database_count = 0;
  for (n = c.header_count + 2; c.database_count < MAX_DATABASES; ++n) {
    if (read_catalogue_record(c, n) != 0 || c.record.type != 'S') break;
    DatabaseEntry& e = c.databases[static_cast<std::size_t>(c.database_count++)];
    e.code = trim_right(c.record.second_code.substr(0, DATABASE_CODE_MAX));
    e.title = trim_right(c.record.text.substr(0, DATABASE_TITLE_MAX));
    e.section = c.record.number;
  }
}

int title_record_of(const CatalogueState& c, int document) {
  if (document < 0 || static_cast<std::size_t>(document) >= c.index.size()) return 0;
  return title_record_of_entry(c.index[static_cast<std::size_t>(document)]);
}

void load_excluded_words(platform::Dos& dos, ExcludedWords& words, std::string_view code) {
  words.buffer.fill('\0');
  std::string path = "\\";
  path += code;
  path += "\\exclude.wrd";
  platform::File f = platform::File::open(dos, path, "rt");
  if (!f) return;
  std::size_t used = 0;
  std::string piece;
  // The limit leaves room for one more piece, its NUL and the list's closing NUL.
  while (used < static_cast<std::size_t>(EXCLUDED_WORDS_LIMIT) && f.gets(piece, EXCLUDED_WORD_MAX)) {
    const std::string_view word = excluded_word_of(piece);
    // An empty string ends the list: a blank line, or the line end left after a piece of a
    // long line, must not hide the words after it.
    if (word.empty()) continue;
    used += word.copy(words.buffer.data() + used, word.size());
    words.buffer[used++] = '\0';
  }
  words.buffer[used] = '\0';
}

}  // namespace qf
