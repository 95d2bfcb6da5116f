#include "catalogue/catalogue.h"

#include <algorithm>
#include <cstring>

#include "format/char_class.h"

namespace qf {

namespace {

constexpr int FIRST_CODE_AT = 2;
constexpr int SECOND_CODE_AT = 11;
constexpr int CODE_SIZE = 9;
constexpr int NUMBER_AT = 20;
constexpr int NUMBER_DIGITS = 5;
constexpr int TEXT_AT = 26;
constexpr int AUDIO_NAME_AT = 2;
constexpr int AUDIO_NAME_SIZE = 12;
constexpr int NAME_MAX = 12;
constexpr std::string_view TITLE_ENTRY_SECOND_CODE = "        ";

std::uint16_t number_field(const char* bytes) {
  std::uint16_t value = 0;
  for (int i = 0; i < NUMBER_DIGITS; ++i) {
    const auto c = static_cast<unsigned char>(bytes[NUMBER_AT + i]);
    if (is_digit(c)) value = static_cast<std::uint16_t>(value * 10 + (c - '0'));
  }
  return value;
}

std::string text_field(const char* bytes) {
  std::string_view t(bytes + TEXT_AT, CATALOGUE_TEXT_SIZE);
  const std::size_t end = t.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : t.substr(0, end + 1));
}

// A title entry's DocumentName: a word from offset 2, without punctuation at either end.
std::string title_entry_name(const char* bytes) {
  int i = FIRST_CODE_AT;
  while (i < CATALOGUE_RECORD_READ && is_punctuation(static_cast<unsigned char>(bytes[i]))) ++i;
  std::string name;
  for (; i < CATALOGUE_RECORD_READ && static_cast<int>(name.size()) < NAME_MAX; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (!is_letter(c) && !is_digit(c) && !is_punctuation(c)) break;
    name.push_back(static_cast<char>(c));
  }
  while (!name.empty() && is_punctuation(static_cast<unsigned char>(name.back()))) name.pop_back();
  return name;
}

// The clip name stays only when its extension reads like "aud" or "aur".
std::string audio_clip_name(const char* bytes) {
  std::string name(bytes + AUDIO_NAME_AT, AUDIO_NAME_SIZE);
  const std::size_t end = name.find_last_not_of(' ');
  name.resize(end == std::string::npos ? 0 : end + 1);
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos || dot + 3 >= name.size()) return {};
  const char third = name[dot + 3];
  if (third != 'd' && third != 'D' && third != 'r' && third != 'R') return {};
  return name;
}

}  // namespace

void parse_catalogue_record(const char* bytes, CatalogueRecord& r) {
  r.type = bytes[0];
  switch (r.type) {
    case 'S':
      r.two_code = bytes[1] == ':';
      r.text = text_field(bytes);
      if (r.two_code) {
        r.first_code.assign(bytes + FIRST_CODE_AT, CODE_SIZE);
        r.second_code.assign(bytes + SECOND_CODE_AT, CODE_SIZE);
        r.number = number_field(bytes);
      } else {
        r.first_code = title_entry_name(bytes);
        r.second_code = TITLE_ENTRY_SECOND_CODE;
        // A title entry has no sub-list; a number left over from the record before would make
        // a document look like a heading.
        r.number = 0;
      }
      break;
    case 'A':
      r.audio_name = audio_clip_name(bytes);
      r.number = 0;
      r.text = text_field(bytes);
      break;
    case 'C':
      r.text = text_field(bytes);
      break;
    case 'M':
      r.second_code.assign(bytes + SECOND_CODE_AT, CODE_SIZE);
      r.number = number_field(bytes);
      r.text = text_field(bytes);
      break;
    default:
      break;
  }
}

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
  if (code.starts_with("AFAMILY") || code.starts_with("AU_")) return SectionKind::a_family;
  if (code.starts_with("IFAMILY") || code.starts_with("IM_")) return SectionKind::i_family;
  return SectionKind::other;
}

bool has_packed_mark(const char* bytes) {
  return std::string_view(bytes, CATALOGUE_RECORD_READ).find("packed") != std::string_view::npos;
}

int load_catalogue_index(platform::Dos& dos, CatalogueState& c, std::string_view path) {
  platform::File f = platform::File::open(dos, path, "rb");
  if (!f) return -1;
  // Without a length, as many bytes as there can be documents are tried.
  long bytes = f.length();
  if (bytes < 0) bytes = MAX_DOCUMENTS;
  bytes = std::min(bytes, MAX_DOCUMENTS * 4L);
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(bytes));
  const std::size_t got = f.read(raw.data(), raw.size());
  const std::size_t entries = got / 4;
  c.index.assign(entries, 0);
  for (std::size_t d = 0; d < entries; ++d) {
    const std::uint8_t* e = raw.data() + d * 4;
    c.index[d] = static_cast<std::uint32_t>(e[0]) | static_cast<std::uint32_t>(e[1]) << 8 |
                           static_cast<std::uint32_t>(e[2]) << 16 | static_cast<std::uint32_t>(e[3]) << 24;
  }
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
  return static_cast<int>(c.index[static_cast<std::size_t>(document)] & 0xFFFFu);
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
  while (used < static_cast<std::size_t>(EXCLUDED_WORDS_LIMIT) && f.gets(piece, EXCLUDED_WORD_PIECE)) {
    if (!piece.empty() && piece.back() == '\n') piece.pop_back();
    // An empty string ends the list: a blank line, or the line end left after a piece of a
    // long line, must not hide the words after it.
    if (piece.empty()) continue;
    std::memcpy(words.buffer.data() + used, piece.data(), piece.size());
    used += piece.size();
    words.buffer[used++] = '\0';
  }
  words.buffer[used] = '\0';
}

}  // namespace qf
