#include "catalogue/catalogue.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "catalogue/entry_list.h"
#include "format/user_text.h"
#include "search/docset_ops.h"

namespace qf {

SectionKind section_kind_of(std::string_view code) {
  if (names_audio_section(code)) return SectionKind::a_family;
  if (names_image_section(code)) return SectionKind::i_family;
  return SectionKind::other;
}

bool Catalogue::open(platform::Dos& dos, char drive) {
  const std::string root = std::string(1, drive) + ":\\";
  // The index first: what it names is looked for when the records are opened.
  return load_index(dos, root + "MENUTEXT.IDX") == 0 && open_records(dos, root + "MENUTEXT.DAT");
}

namespace {

// The drive a path names, or the current one.
char drive_of(platform::Dos& dos, std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') return static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
  return dos.current_drive();
}

}  // namespace

int Catalogue::load_index(platform::Dos& dos, std::string_view path) {
  fault_.clear();
  const char drive = drive_of(dos, path);
  dos.forget_read_fault(drive);
  platform::File f = platform::File::open(dos, path, "rb");
  if (!f) return -1;
  // Without a length, as many bytes as there can be documents are tried.
  const long length = f.length();
  long bytes = length < 0 ? MAX_DOCUMENTS : length;
  bytes = std::min(bytes, static_cast<long>(MAX_DOCUMENTS) * CATALOGUE_INDEX_ENTRY_SIZE);
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(bytes));
  const std::size_t got = f.read(raw.data(), raw.size());
  index_ = decode_catalogue_index(std::span(raw.data(), got));
  // The documents past a read that failed or ended early are not the disc's last ones.
  if (f.error() || (length >= 0 && got < raw.size())) {
    if (const platform::ReadFault why = dos.read_fault(drive)) note_fault(why.reason);
    else if (f.error()) note_fault("MENUTEXT.IDX cannot be read");
    else
      note_fault("MENUTEXT.IDX was cut short while it was read: it now holds " + std::to_string(std::max(f.length(), 0L)) +
                 " of the " + std::to_string(length) + " bytes it held when it was opened");
  }
  return 0;
}

bool Catalogue::open_records(platform::Dos& dos, std::string_view path) {
  file_.close();
  dos_ = &dos;
  drive_ = drive_of(dos, path);
  dos.forget_read_fault(drive_);
  file_ = platform::File::open(dos, path, "rb");
  packed_ = false;
  header_count_ = 0;
  database_count_ = 0;
  length_ = -1;
  records_ = -1;
  if (!file_) return false;
  length_ = file_.length();
  // A last record without its line end is whole: only its first 126 bytes are read.
  if (length_ >= 0)
    records_ = static_cast<int>(std::min<long>((length_ + CATALOGUE_RECORD_SIZE - CATALOGUE_RECORD_READ) / CATALOGUE_RECORD_SIZE,
                                               std::numeric_limits<int>::max()));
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
  // What the index and the database entries name must be there: a file cut short lacks it. The
  // first title record it lacks says where the file ends.
  if (records_ >= 0) {
    int lacking = 0;
    for (const std::uint32_t entry : index_) {
      const int record = title_record_of_entry(entry);
      if (record > records_ && (lacking == 0 || record < lacking)) lacking = record;
    }
    if (lacking > 0) holds(lacking, "MENUTEXT.IDX");
  }
  for (int i = 0; i < database_count_; ++i) {
    const DatabaseEntry& e = databases_[static_cast<std::size_t>(i)];
    if (e.section > 0) holds(e.section, "its database " + disc_text(e.code));
  }
  return true;
}

bool Catalogue::holds(int n, std::string_view who) {
  if (records_ < 0 || n <= records_) return true;
  note_fault("MENUTEXT.DAT is damaged: it holds " + std::to_string(records_) + " records, and " + std::string(who) +
             " names record " + std::to_string(n));
  return false;
}

void Catalogue::note_unread() {
  const long now = file_.length();
  if (now >= 0 && now < length_) {
    note_fault("MENUTEXT.DAT was cut short while it was read: it now holds " + std::to_string(now) + " of the " +
               std::to_string(length_) + " bytes it held when it was opened");
    return;
  }
  // A read that failed has left the disc's reason.
  const platform::ReadFault why = dos_ ? dos_->read_fault(drive_) : platform::ReadFault{};
  note_fault(why ? why.reason : "MENUTEXT.DAT cannot be read");
}

void Catalogue::note_fault(std::string why) {
  if (fault_.empty()) fault_ = std::move(why);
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
  file_.reserve_block(RECORD_BLOCK);
  const long at = static_cast<long>(n - 1) * CATALOGUE_RECORD_SIZE;
  const std::size_t got = file_.read_at(at, bytes.data(), bytes.size());
  // Within what the file held when it was opened, a read gives the whole record (the last one
  // as far as the file went): less is damage, not the end of the records.
  const long held = length_ < 0 ? 0 : std::clamp(length_ - at, 0L, static_cast<long>(bytes.size()));
  if (static_cast<long>(got) < held || (got == 0 && length_ < 0 && file_.error())) {
    note_unread();
    return -1;
  }
  if (got == 0) return -1;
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

std::vector<CatalogueDocument> Catalogue::documents(const DocSet& set) {
  // A few documents are read as a title list reads them; many, a block of 4096 records at a
  // time, whose room is given back once they are read.
  constexpr int MANY = 64;
  constexpr std::size_t LISTING_BLOCK = 4096 * CATALOGUE_RECORD_SIZE;
  const bool many = count_documents(set) > MANY;
  if (many) file_.set_block(LISTING_BLOCK);
  std::vector<CatalogueDocument> out;
  for_each_document(set, [&](int d) {
    if (std::optional<CatalogueDocument> doc = document(d)) out.push_back(std::move(*doc));
    return true;
  });
  if (many) file_.set_block(RECORD_BLOCK);
  return out;
}

std::vector<std::vector<CatalogueDocument>> Catalogue::documents_by_database(std::vector<int>* unread) {
  std::vector<std::vector<CatalogueDocument>> by_database(static_cast<std::size_t>(database_count_));
  if (unread) unread->assign(static_cast<std::size_t>(database_count_), 0);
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
    else if (unread && read_record(record) != 0)
      ++(*unread)[static_cast<std::size_t>(owner)];
  }
  return by_database;
}

void ExcludedWords::assign(std::string_view list) {
  drop_file();
  fault_.clear();
  build(list);
}

ExcludedWords& ExcludedWords::operator=(const ExcludedWords& other) {
  if (this == &other) return *this;
  other.settle();
  drop_file();
  buffer_ = other.buffer_;
  slots_ = other.slots_;
  fault_ = other.fault_;
  return *this;
}

void ExcludedWords::build(std::string_view list) const {
  buffer_.fill('\0');
  slots_.fill(0);
  std::size_t used = 0;
  while (!list.empty() && list.front() != '\0') {
    const std::string_view word = list.substr(0, list.find('\0'));
    list.remove_prefix(std::min(list.size(), word.size() + 1));
    if (!add(word, used)) break;
  }
}

bool ExcludedWords::add(std::string_view word, std::size_t& used) const {
  // Room for the word, its NUL and the list's closing NUL.
  if (used + word.size() + 2 > buffer_.size()) return false;
  std::size_t i = hash(word) & SLOT_MASK;
  bool known = false;
  for (; slots_[i] != 0; i = (i + 1) & SLOT_MASK)
    if (std::string_view(buffer_.data() + (slots_[i] - 1)) == word) known = true;
  if (!known) slots_[i] = static_cast<std::uint16_t>(used + 1);
  word.copy(buffer_.data() + used, word.size());
  used += word.size() + 1;
  return true;
}

void ExcludedWords::drop_file() const {
  if (file_ >= 0 && dos_) dos_->close(file_);
  file_ = -1;
  dos_ = nullptr;
  unread_ = false;
}

namespace {

// exclude.wrd is read whole in pieces of this size (usually one), up to a bound that no list
// of words needs.
constexpr long EXCLUDED_READ_BYTES = 16 * 1024;
constexpr long EXCLUDED_FILE_LIMIT = 1024 * 1024;

}  // namespace

void ExcludedWords::read_later(platform::Dos& dos, int handle, char drive, std::string name, std::string unopened) {
  drop_file();
  build({});
  fault_.clear();
  drive_ = drive;
  name_ = std::move(name);
  unopened_ = std::move(unopened);
  if (handle < 0) {
    // Said when the list is first looked at, as a read's fault would be.
    unread_ = !unopened_.empty();
    return;
  }
  dos_ = &dos;
  file_ = handle;
  unread_ = true;
  length_ = dos.length(handle);
  dos.will_need(handle, 0, EXCLUDED_READ_BYTES);
}

// A read that fails, or that ends before the bytes the file held when it was opened, ends the
// list where it stands and is the list's fault.
void ExcludedWords::read_file() const {
  unread_ = false;
  if (dos_ == nullptr) {
    fault_ = unopened_;  // a file not opened
    return;
  }
  platform::Dos& dos = *dos_;
  const int handle = file_;
  file_ = -1;
  dos_ = nullptr;
  dos.forget_read_fault(drive_);  // what the disc says next is of this file's reads
  // What the file held when it was opened, up to the bound; a read that gives less than it is
  // asked for is not the end while that is not all in.
  const long wanted = length_ >= 0 ? std::min(length_, EXCLUDED_FILE_LIMIT) : EXCLUDED_FILE_LIMIT;
  std::string bytes;
  long got = 1;
  while (static_cast<long>(bytes.size()) < wanted && got > 0) {
    const std::size_t at = bytes.size();
    bytes.resize(at + EXCLUDED_READ_BYTES);
    got = dos.read_at(handle, at, bytes.data() + at, EXCLUDED_READ_BYTES);
    bytes.resize(at + static_cast<std::size_t>(std::max(0L, got)));
  }
  const bool short_read = got < 0 || (length_ >= 0 && static_cast<long>(bytes.size()) < wanted);
  const long now = short_read ? dos.length(handle) : length_;
  dos.close(handle);
  if (short_read) {
    if (const platform::ReadFault f = dos.read_fault(drive_)) fault_ = f.reason;
    else if (got < 0 || now >= length_) fault_ = name_ + " cannot be read";
    else
      fault_ = name_ + " was cut short while it was read: it now holds " + std::to_string(std::max(now, 0L)) + " of the " +
               std::to_string(length_) + " bytes it held when it was opened";
  }
  // Straight from the file's bytes into the table, without the list in between.
  buffer_.fill('\0');
  slots_.fill(0);
  std::size_t used = 0;
  bool room = true;
  for_each_excluded_word(bytes, [&](std::string_view word) { room = room && add(word, used); });
}

void load_excluded_words(platform::Dos& dos, ExcludedWords& words, std::string_view code) {
  std::string path = "\\";
  path += code;
  path += "\\exclude.wrd";
  const char drive = dos.current_drive();
  dos.forget_read_fault(drive);
  const int handle = dos.open(path, platform::OpenMode::read);
  std::string name = disc_text(code) + ": EXCLUDE.WRD";
  // A file that is simply not there leaves no fault: the database excludes no words.
  std::string unopened;
  if (handle < 0) {
    if (const platform::ReadFault f = dos.read_fault(drive)) unopened = f.reason;
    else if (dos.exists(path)) unopened = name + " cannot be opened";
  }
  words.read_later(dos, handle, drive, std::move(name), std::move(unopened));
}

}  // namespace qf
