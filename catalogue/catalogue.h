#pragma once
// The disc's catalogue: MENUTEXT.DAT and MENUTEXT.IDX, whose byte grammar is in
// format/catalogue_format.h, read for a disc cycle.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/entry_list.h"
#include "format/catalogue_format.h"
#include "format/disc_layout.h"
#include "format/excluded_words_format.h"
#include "platform/file.h"
#include "search/search_types.h"

namespace qf {

// What a section head's first code says about its section. Only the A family changes
// behaviour: its stand-alone audio records are entries of their own.
enum class SectionKind { other = 0, i_family = 1, a_family = 2 };

struct DatabaseEntry {
  std::string code;            // at most 8 characters
  std::string title;           // at most 76 characters
  std::uint16_t section = 0;   // record number of the section head
};

// A database's words that a search refuses: consecutive NUL-terminated strings, ended by an
// empty string, and a table of them built once, so that a search asks about a word without
// walking the list. The list may be left to come from its file when it is first looked at: a
// database chosen costs no wait for it, and its read goes on beside the index's own.
class ExcludedWords {
 public:
  ExcludedWords() = default;
  ExcludedWords(const ExcludedWords& other) { *this = other; }
  ExcludedWords& operator=(const ExcludedWords& other);
  ~ExcludedWords() { drop_file(); }
  // The list from consecutive NUL-terminated words ended by an empty one (what does not fit
  // is left out).
  void assign(std::string_view list);
  void clear() { assign({}); }
  // The list is exclude.wrd's, open on the handle, on `drive` and called `name` in messages: it
  // is read whole, and the handle closed, when the list is first looked at. A handle below 0 is
  // a file not opened: `unopened` says why when it is there (empty when it is not: no words).
  void read_later(platform::Dos& dos, int handle, char drive, std::string name, std::string unopened = {});
  // Why the file could not be read, found when the list was first looked at (UTF-8): the disc's
  // reason for a file that is there but could not be opened or read, or that ended before the
  // bytes it held; empty for a file read whole or no file at all, and before the first look.
  // The list then holds what was read, and is not to be taken for the database's.
  const std::string& fault() const { return fault_; }
  bool empty() const {
    settle();
    return buffer_[0] == '\0';
  }
  bool contains(std::string_view word) const {
    settle();
    if (word.empty()) return false;
    for (std::size_t i = hash(word) & SLOT_MASK;; i = (i + 1) & SLOT_MASK) {
      const std::uint16_t at = slots_[i];
      if (at == 0) return false;
      const char* w = buffer_.data() + (at - 1);
      if (std::char_traits<char>::length(w) == word.size() && std::memcmp(w, word.data(), word.size()) == 0) return true;
    }
  }
  // Calls on(word) for each word, in the list's order.
  template <class OnWord>
  void for_each(OnWord&& on) const {
    settle();
    for (std::size_t i = 0; i < buffer_.size() && buffer_[i] != '\0';) {
      const std::string_view w(buffer_.data() + i);
      on(w);
      i += w.size() + 1;
    }
  }
  const std::array<char, EXCLUDED_WORDS_SIZE>& buffer() const {
    settle();
    return buffer_;
  }

 private:
  // Twice as many slots as the list can hold words (each takes two bytes at least).
  static constexpr std::size_t SLOTS = 2048;
  static constexpr std::size_t SLOT_MASK = SLOTS - 1;
  static_assert(SLOTS >= EXCLUDED_WORDS_SIZE / 2 * 3 / 2);
  static std::size_t hash(std::string_view word) {
    std::uint32_t h = 2166136261u;
    for (const char c : word) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h ^ (h >> 15);
  }
  void settle() const {
    if (unread_) read_file();
  }
  void read_file() const;
  void drop_file() const;
  void build(std::string_view list) const;
  // Puts the word after the `used` bytes of the list: false when it no longer fits.
  bool add(std::string_view word, std::size_t& used) const;
  // Filled from the file when it is first looked at, behind the const of the lookups.
  mutable std::array<char, EXCLUDED_WORDS_SIZE> buffer_{};
  mutable std::array<std::uint16_t, SLOTS> slots_{};  // 1 + where a word begins in buffer_; 0: free
  mutable platform::Dos* dos_ = nullptr;
  mutable int file_ = -1;        // exclude.wrd, still to be read
  mutable bool unread_ = false;  // the file's words (or why it was not opened) still to come
  char drive_ = 0;
  std::string name_;             // "ZZ: EXCLUDE.WRD"
  long length_ = 0;              // the file's when it was opened
  std::string unopened_;         // why a file that is there could not be opened
  mutable std::string fault_;
};

// One entry of a database's contents, with its sub-list below it. Texts are the disc's own, in
// code page 437.
struct ContentsEntry {
  std::string text;   // the entry's lines joined with blanks
  std::string name;   // what a leaf opens (a DocumentName); empty for a heading
  std::string audio;  // a leaf's clip, played with it
  bool leaf = false;  // opens `name` (a heading opens a sub-list)
  std::vector<ContentsEntry> children;
};

// A document that MENUTEXT.IDX lists, by its title entry.
struct CatalogueDocument {
  int number = 0;     // DocumentNumber: its entry in MENUTEXT.IDX
  std::string name;   // from its title entry
  std::string title;  // its title entry's text (its lines joined with blanks)
};

// The catalogue of a disc, open for a disc cycle: MENUTEXT.DAT with the record last read, its
// header count and packed mark, the database list, and the entries of MENUTEXT.IDX. A tool
// opens it on a drive at once; a disc start takes the two steps apart, with its screens
// between them. The lists it walks for the contents tree, the documents and their titles are
// its own.
class Catalogue {
 public:
  Catalogue() = default;
  Catalogue(const Catalogue&) = delete;
  Catalogue& operator=(const Catalogue&) = delete;

  // MENUTEXT.IDX and MENUTEXT.DAT in the root of a drive: false when either cannot be opened.
  bool open(platform::Dos& dos, char drive);
  // Reads MENUTEXT.IDX at that path into the index: 0, or -1 when it cannot be opened. A file
  // that cannot be read whole is the catalogue's fault, and so is one that names a record
  // MENUTEXT.DAT does not hold (said when MENUTEXT.DAT is opened after it).
  int load_index(platform::Dos& dos, std::string_view path);
  // Opens MENUTEXT.DAT at that path, reads its header records (noting the packed mark) and
  // lists the database entries; false, with no databases, when it cannot be opened.
  bool open_records(platform::Dos& dos, std::string_view path);
  // Closes MENUTEXT.DAT (at the end of a disc cycle).
  void close();

  // Why the catalogue cannot be read whole (UTF-8), found by the reads so far: the disc's
  // reason for a read that failed, a file cut short while it was read, or a record that
  // MENUTEXT.IDX, a database entry or a contents list names and MENUTEXT.DAT does not hold.
  // Empty while every record asked for could be read; the first fault is kept until the index
  // is loaded again. The lists read while it is there are not the disc's whole lists.
  const std::string& fault() const { return fault_; }

  // Reads record n into the record buffer: 0, or -1 when the record lies beyond the end of
  // the file or cannot be read (the buffer then keeps the previous record; a record within
  // the file that cannot be read is the catalogue's fault). A short last record is read as if
  // padded with blanks.
  int read_record(int n);
  const CatalogueRecord& record() const { return record_; }
  // The records of the file, as many as can be read.
  int record_count();
  // Record 1 holds the mark: the documents are in packages.
  bool packed() const { return packed_; }
  int header_count() const { return header_count_; }
  // The free text of the header records (after their '*', trailing blanks removed), in order.
  std::vector<std::string> header_texts();

  int database_count() const { return database_count_; }
  const DatabaseEntry& database(int i) const { return databases_[static_cast<std::size_t>(i)]; }
  // The database of that code (without regard to case), or -1.
  int find_database(std::string_view code) const;
  // The kind of the section whose head is that record (other when it cannot be read).
  SectionKind section_kind(int head);

  // The documents MENUTEXT.IDX lists, and the record of document d's title entry (0 when it
  // has none).
  std::size_t document_count() const { return index_.size(); }
  int title_record(int document) const;

  // Entries as lists show them (catalogue/entry_list.cpp), in a section of the kind given: a
  // stand-alone audio record is an entry only in the A family.
  //
  // Appends the lines of the entry at record `n` to the list, moves `n` past every record it
  // consumed, and leaves the record after the entry in the record buffer for the caller to
  // look at. -1 when a read fails (the entry, or the record after it, lies beyond the end of
  // the file).
  int append_entry(EntryList& list, int& n, SectionKind kind);
  // The entries that follow a start record (a section head or a sub-list's record), while
  // they are entries and the list has room.
  void build_entry_list(EntryList& list, int start_record, SectionKind kind);
  // The title entries of the documents of ranks first_rank .. first_rank + count - 1 of the
  // set (at most 175 lines: the documents past them are counted but not listed); returns the
  // documents counted.
  int build_title_slice(const DocSet& set, EntryList& list, int first_rank, int count, SectionKind kind);

  // A database's contents: the entries after its section head in order, each heading with
  // its sub-list. A damaged catalogue whose sub-lists loop is cut where one comes back.
  std::vector<ContentsEntry> contents_tree(int database);
  // The documents of MENUTEXT.IDX by database, in document order: a document belongs to the
  // database whose section head is the last one before its title entry. `unread`, when given,
  // gets the count by database of the documents whose title entry could not be read.
  std::vector<std::vector<CatalogueDocument>> documents_by_database(std::vector<int>* unread = nullptr);
  // Document d by its title entry; nothing when the catalogue has no entry for it.
  std::optional<CatalogueDocument> document(int d);
  // The documents of the set that have title entries, in document order. Their records lie
  // spread over the file: it is read in large blocks for them, so that a listing of thousands
  // of titles costs a few reads.
  std::vector<CatalogueDocument> documents(const DocSet& set);

 private:
  // Lists read their records in runs of neighbours, and a title list's entries lie spread
  // over the file: the file's buffer holds a block of 128 records.
  static constexpr std::size_t RECORD_BLOCK = 128 * CATALOGUE_RECORD_SIZE;
  // read_record, also copying the record's bytes when `bytes` is given.
  int read_record(int n, char* bytes);
  void contents_below(int start, int level, SectionKind kind, std::vector<int>& open, std::vector<ContentsEntry>& out);
  // Whether the file holds record n, which `who` names; when it does not, that is the fault.
  bool holds(int n, std::string_view who);
  // A record within the file that could not be read: the fault, with the reason.
  void note_unread();
  void note_fault(std::string why);

  platform::File file_;
  platform::Dos* dos_ = nullptr;
  char drive_ = 0;
  long length_ = -1;   // of MENUTEXT.DAT when it was opened; -1 when not known
  int records_ = -1;   // the records it held then: a last one without its line end counts
  std::string fault_;
  CatalogueRecord record_;
  int header_count_ = 0;
  bool packed_ = false;
  std::array<DatabaseEntry, MAX_DATABASES> databases_{};
  int database_count_ = 0;
  // MENUTEXT.IDX: entry d is the title record of document d (the low 16 bits are used).
  std::vector<std::uint32_t> index_;
  EntryList lines_;  // the list its own walks build
};

// The kind of a section from its head record's first code.
SectionKind section_kind_of(std::string_view first_code);

// Fills the list from "\<code>\exclude.wrd"; a missing file gives an empty list.
void load_excluded_words(platform::Dos& dos, ExcludedWords& words, std::string_view code);

}  // namespace qf
