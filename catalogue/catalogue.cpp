#include "catalogue/catalogue.h"

#include <algorithm>

#include "catalogue/entry_list.h"

namespace qf {

SectionKind section_kind_of(std::string_view code) {
  if (names_audio_section(code)) return SectionKind::a_family;
  if (names_image_section(code)) return SectionKind::i_family;
  return SectionKind::other;
}

bool Catalogue::open(platform::Dos& dos, char drive) {
  const std::string root = std::string(1, drive) + ":\\";
  return open_records(dos, root + "MENUTEXT.DAT") && load_index(dos, root + "MENUTEXT.IDX") == 0;
}

int Catalogue::load_index(platform::Dos& dos, std::string_view path) {
  platform::File f = platform::File::open(dos, path, "rb");
  if (!f) return -1;
  // Without a length, as many bytes as there can be documents are tried.
  long bytes = f.length();
  if (bytes < 0) bytes = MAX_DOCUMENTS;
  bytes = std::min(bytes, static_cast<long>(MAX_DOCUMENTS) * CATALOGUE_INDEX_ENTRY_SIZE);
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(bytes));
  const std::size_t got = f.read(raw.data(), raw.size());
  index_ = decode_catalogue_index(std::span(raw.data(), got));
  return 0;
}

bool Catalogue::open_records(platform::Dos& dos, std::string_view path) {
  file_.close();
  file_ = platform::File::open(dos, path, "rb");
  packed_ = false;
  header_count_ = 0;
  database_count_ = 0;
  if (!file_) return false;
  auto trim_right = [](std::string s) {
    const std::size_t end = s.find_last_not_of(' ');
    s.resize(end == std::string::npos ? 0 : end + 1);
    return s;
  };
  int n = 1;
  std::array<char, CATALOGUE_RECORD_READ> first{};
  while (read_record(n, n == 1 ? first.data() : nullptr) == 0) {
    if (n == 1) packed_ = has_packed_mark(first.data());
    if (record_.type != '*') break;
    ++header_count_;
    ++n;
  }

  // The record after the last header is not a database entry, whatever it holds.
  for (n = header_count_ + 2; database_count_ < MAX_DATABASES; ++n) {
    if (read_record(n) != 0 || record_.type != 'S') break;
    DatabaseEntry& e = databases_[static_cast<std::size_t>(database_count_++)];
    e.code = trim_right(record_.second_code.substr(0, DATABASE_CODE_MAX));
    e.title = trim_right(record_.text.substr(0, DATABASE_TITLE_MAX));
    e.section = record_.number;
  }
  return true;
}

std::vector<std::string> Catalogue::header_texts() {
  std::vector<std::string> texts;
  std::array<char, CATALOGUE_RECORD_READ> bytes{};
  for (int n = 1; n <= header_count_ && read_record(n, bytes.data()) == 0; ++n) {
    std::string_view t(bytes.data() + 1, bytes.size() - 1);
    const std::size_t end = t.find_last_not_of(' ');
    texts.emplace_back(end == std::string_view::npos ? std::string_view() : t.substr(0, end + 1));
  }
  return texts;
}

void Catalogue::close() { file_.close(); }

int Catalogue::read_record(int n) { return read_record(n, nullptr); }

int Catalogue::read_record(int n, char* bytes_out) {
  if (n < 1 || !file_) return -1;
  std::array<char, CATALOGUE_RECORD_READ> bytes;
  bytes.fill(' ');
  // Lists read their records in runs of neighbours, and a title list's entries lie spread
  // over the file: the file's buffer holds a block of 128 records.
  file_.reserve_block(128 * CATALOGUE_RECORD_SIZE);
  if (file_.read_at(static_cast<long>(n - 1) * CATALOGUE_RECORD_SIZE, bytes.data(), bytes.size()) == 0) return -1;
  if (bytes_out) std::copy(bytes.begin(), bytes.end(), bytes_out);
  parse_catalogue_record(bytes.data(), record_);
  return 0;
}

int Catalogue::record_count() {
  int records = 0;
  while (read_record(records + 1) == 0) ++records;
  return records;
}

int Catalogue::find_database(std::string_view code) const {
  auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (int i = 0; i < database_count_; ++i) {
    const std::string& own = databases_[static_cast<std::size_t>(i)].code;
    if (own.size() == code.size() &&
        std::equal(own.begin(), own.end(), code.begin(), [&](char x, char y) { return up(x) == up(y); }))
      return i;
  }
  return -1;
}

SectionKind Catalogue::section_kind(int head) {
  return read_record(head) == 0 ? section_kind_of(record_.first_code) : SectionKind::other;
}

int Catalogue::title_record(int document) const {
  if (document < 0 || static_cast<std::size_t>(document) >= index_.size()) return 0;
  return title_record_of_entry(index_[static_cast<std::size_t>(document)]);
}

void Catalogue::contents_below(int start, int level, SectionKind kind, std::vector<int>& open,
                               std::vector<ContentsEntry>& out) {
  // A damaged catalogue whose sub-lists lead back to one being walked loops: it is cut there.
  if (level > MAX_CONTENTS_LEVELS || std::find(open.begin(), open.end(), start) != open.end()) return;
  open.push_back(start);
  // Each level's entries are taken from the list before the walk goes below, where the same
  // list is built anew.
  EntryList& list = lines_;
  build_entry_list(list, start, kind);
  struct Below {
    ContentsEntry entry;
    int record = 0;
  };
  std::vector<Below> level_entries;
  for (int i = 0; i < list.count; ++i) {
    const EntryLine& line = list.lines[static_cast<std::size_t>(i)];
    if (line.kind != 'S' && line.kind != 'A') continue;
    int end = i + 1;
    while (end < list.count && list.lines[static_cast<std::size_t>(end)].kind == 'C') ++end;
    Below b;
    b.entry.text = joined_entry_text(list, i, end);
    b.entry.leaf = line.number == 0;
    if (b.entry.leaf) {
      b.entry.name = line.code;
      b.entry.audio = line.audio;
    }
    b.record = line.number;
    level_entries.push_back(std::move(b));
  }
  for (Below& b : level_entries) {
    out.push_back(std::move(b.entry));
    if (b.record > 0) contents_below(b.record, level + 1, kind, open, out.back().children);
  }
  open.pop_back();
}

std::vector<ContentsEntry> Catalogue::contents_tree(int database) {
  std::vector<ContentsEntry> tree;
  if (database < 0 || database >= database_count_) return tree;
  const int head = this->database(database).section;
  if (head <= 0) return tree;
  std::vector<int> open;
  contents_below(head, 1, section_kind(head), open, tree);
  return tree;
}

std::optional<CatalogueDocument> Catalogue::document(int d) {
  int record = title_record(d);
  if (record <= 0) return std::nullopt;
  EntryList& list = lines_;
  list.clear();
  // A title entry is read as in any section: a stand-alone audio record is none.
  append_entry(list, record, SectionKind::other);
  if (list.count == 0 || list.lines[0].kind != 'S') return std::nullopt;
  return CatalogueDocument{d, list.lines[0].code, joined_entry_text(list, 0, list.count)};
}

std::vector<std::vector<CatalogueDocument>> Catalogue::documents_by_database() {
  std::vector<std::vector<CatalogueDocument>> by_database(static_cast<std::size_t>(database_count_));
  for (std::size_t d = 0; d < index_.size(); ++d) {
    const int record = title_record(static_cast<int>(d));
    int owner = -1;
    for (int i = 0; i < database_count_; ++i) {
      const int head = database(i).section;
      if (head > 0 && head <= record && (owner < 0 || head > database(owner).section)) owner = i;
    }
    if (owner < 0 || record <= 0) continue;
    if (std::optional<CatalogueDocument> doc = document(static_cast<int>(d)))
      by_database[static_cast<std::size_t>(owner)].push_back(std::move(*doc));
  }
  return by_database;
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
