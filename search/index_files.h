#pragma once
// The index files of a database and the lookup of keys in them. The byte layout of the
// dictionary (.idx) and postings (.mas) files is in format/index_format.h.
#include <array>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "format/disc_layout.h"
#include "format/little_endian.h"
#include "format/index_format.h"
#include "search/search_types.h"

namespace qf {

namespace platform {
class Dos;
}

// The kind of a menu row (0-3; others are taken as the nearest).
IndexKind index_kind_of_row(int row);
// "words", "authors", "subjects", "titles": the stem of the index's file names.
std::string_view index_kind_name(IndexKind kind);

// A block entry takes at least 7 bytes (head, offset, one suffix byte) and decodes to at most
// 30 bytes of key, so these hold any two blocks, however they were cut.
inline constexpr int WINDOW_ENTRIES = 2 * (DICTIONARY_BLOCK_SIZE / 7 + 1);
inline constexpr int WINDOW_TEXT_BYTES = WINDOW_ENTRIES * MAX_KEY_LENGTH;

// The postings file in pages of 4 KB, each read from the file once and then kept while there
// is room: the lists a query walks, and walks again for its next line or the next query, cost
// no read the second time. A page that follows one just read comes with the next few in the
// same read, so that a long list costs few reads the first time too.
class PostingsPages {
 public:
  static constexpr std::uint32_t PAGE_BYTES = 4096;
  static constexpr int READ_AHEAD = 8;
  // A list whose end is known is read to its end in one read, as far as this many pages.
  static constexpr int LIST_READ = 64;
  static constexpr int MOST_PAGES = 512;  // the most a cache may be made to hold
  explicit PostingsPages(int capacity = 256);  // READ_AHEAD to MOST_PAGES
  // Forgets every page (and gives their room back when no file is attached).
  void attach(platform::Dos* dos, int handle);
  int handle() const { return handle_; }
  // Page `number`: its bytes, `size` of them (fewer at the file's end, none past it or when
  // the file cannot be read). Good until a later call that is not served from memory, which
  // may reuse the room: `epoch` then changes.
  // `last`: the last page the walk that asks may need (NO_PAGE when it is not known); a
  // page read for it brings the pages up to that one with it, LIST_READ at most.
  const std::uint8_t* page(std::uint32_t number, std::uint32_t& size, std::uint32_t last = NO_PAGE);
  // Tells the host that the bytes from `offset` to `end` (0: not known) are wanted soon,
  // unless their first page is here already.
  void will_need(std::uint32_t offset, std::uint32_t end);
  unsigned epoch() const { return epoch_; }
  // Reads made from the file since it was attached.
  long reads() const { return reads_; }
  // Since the file was attached or clear_faults: a read of it failed; a walk found a list of
  // postings cut off by its end.
  bool read_failed() const { return read_failed_; }
  bool cut() const { return cut_; }
  void note_cut() { cut_ = true; }
  void clear_faults() { read_failed_ = cut_ = false; }

  static constexpr std::uint32_t NO_PAGE = 0xFFFFFFFFu;

 private:
  struct Slot {
    std::uint32_t number = NO_PAGE;
    std::uint32_t size = 0;
    unsigned last_use = 0;
  };
  // Which slot holds a page: open addressing over twice as many places as there are slots.
  struct Place {
    std::uint32_t number = NO_PAGE;
    int slot = 0;
  };
  std::size_t place_of(std::uint32_t number) const {
    return (number * 0x9E3779B1u) & (places_.size() - 1);
  }
  int find(std::uint32_t number) const;
  void note(std::uint32_t number, int slot);
  void forget(std::uint32_t number);
  // The first of `count` neighbouring slots for pages about to be read, emptied.
  int take_slots(int count);
  platform::Dos* dos_ = nullptr;
  int handle_ = -1;
  std::vector<Slot> slots_;
  std::vector<Place> places_;
  // Room for every slot's page, side by side, so that a read ahead lands in its slots at
  // once. Taken when the first page is read; the pages never read cost no memory.
  std::unique_ptr<std::uint8_t[]> room_;
  int fresh_ = 0;  // slots from here on have held no page since the file was attached
  unsigned uses_ = 0;
  unsigned epoch_ = 0;
  long reads_ = 0;
  bool read_failed_ = false;
  bool cut_ = false;
};

// Reads a postings file through its pages: the short reads of a postings walk cost no system
// call each. A read past the end gives zeros. Offsets come from the disc and may be anything,
// so bounds are checked in 64 bits, where offset + count cannot wrap.
class PostingsStream {
 public:
  PostingsStream() = default;
  // Reads the file through pages of its own.
  void attach(platform::Dos* dos, int handle);
  // Reads through pages shared with other streams of the same file.
  void share(PostingsPages& pages);
  void detach();
  // The list about to be walked ends before `end` (0: not known), so reads ahead need not
  // go past it.
  void walk_ending_at(std::uint32_t end) {
    last_page_ = end > 0 ? (end - 1) / PostingsPages::PAGE_BYTES : PostingsPages::NO_PAGE;
  }
  int handle() const { return pages_ ? pages_->handle() : -1; }
  bool is_open() const { return handle() >= 0; }
  // Reads count bytes at offset; returns the number that the file held (fewer are a list cut
  // off by the file's end, noted on the pages).
  std::size_t read_at(std::uint32_t offset, void* out, std::size_t count);
  // A list being walked that ends before its postings do.
  void note_cut() {
    if (pages_) pages_->note_cut();
  }
  // The `count` bytes at offset where they lie, when one page holds them all (else nullptr):
  // good while pages_epoch() stays as it was.
  const std::uint8_t* view_at(std::uint32_t offset, std::uint32_t count) {
    const std::uint64_t end = std::uint64_t{offset} + count;
    if (!(offset >= page_start_ && offset < page_end_ && epoch_ == pages_->epoch()) && !turn_to(offset)) return nullptr;
    return end <= page_end_ ? page_ + (offset - page_start_) : nullptr;
  }
  unsigned pages_epoch() const { return pages_ ? pages_->epoch() : 0; }
  // The bytes from offset to the end of the page holding it (`at` points at them): 0 when the
  // file holds nothing there.
  std::uint32_t bytes_from(std::uint32_t offset, const std::uint8_t*& at) {
    if (!(offset >= page_start_ && offset < page_end_ && epoch_ == pages_->epoch()) && !turn_to(offset)) return 0;
    at = page_ + (offset - page_start_);
    return static_cast<std::uint32_t>(page_end_ - offset);
  }
  // The little-endian number at offset (0 past the end).
  std::uint16_t u16_at(std::uint32_t offset) {
    if (offset >= page_start_ && std::uint64_t{offset} + 2 <= page_end_ && epoch_ == pages_->epoch()) {
      const std::uint8_t* b = page_ + (offset - page_start_);
      return le16(b);
    }
    return u16_slow(offset);
  }
  // True when the file holds all `count` bytes from offset: a posting cut off by the file's end
  // is not read as one of document 0.
  bool holds(std::uint32_t offset, std::uint32_t count) {
    const std::uint64_t end = std::uint64_t{offset} + count;
    if (offset >= page_start_ && end <= page_end_ && epoch_ == pages_->epoch()) return true;
    return count == 0 || (end - 1 <= 0xFFFFFFFFu && turn_to(static_cast<std::uint32_t>(end - 1)));
  }

 private:
  // Makes the page holding `offset` the current one; false when the file holds nothing there.
  bool turn_to(std::uint32_t offset);
  std::uint16_t u16_slow(std::uint32_t offset);
  PostingsPages* pages_ = nullptr;
  std::unique_ptr<PostingsPages> own_;
  const std::uint8_t* page_ = nullptr;
  std::uint64_t page_start_ = 1, page_end_ = 0;
  unsigned epoch_ = 0;
  std::uint32_t last_page_ = PostingsPages::NO_PAGE;
};

// Where each document's posting of a key begins, as postings_to_docset passes it.
struct PostingPlace {
  std::uint16_t document;
  std::uint32_t offset;
};

struct IndexHeader : IndexHead {
  std::vector<std::uint8_t> block_keys;  // key_count x key_width bytes
};

// One dictionary block, or two consecutive ones, decoded: the keys whole, one after another,
// each ending with bit 7 set on its last byte.
struct KeyWindow {
  int block_a = 0, count_a = 0, text_a = 0;
  int block_b = 0, count_b = 0, text_b = 0;
  int cursor_entry = 0, cursor_text = 0;
  std::array<std::uint16_t, WINDOW_ENTRIES + 1> documents{};  // the entry after the last holds 0
  std::array<std::uint32_t, WINDOW_ENTRIES> postings_offsets{};
  std::array<std::uint16_t, WINDOW_ENTRIES> key_starts{};  // offset of each key in key_text
  std::array<std::uint8_t, WINDOW_TEXT_BYTES> key_text{};
  int entries() const { return count_a + count_b; }
  int text_bytes() const { return text_a + text_b; }
};

// A key's text is written in pieces of 16 bytes, two at most (more than the 15 a key may
// share, the 30 it may hold): the decoded text has this much room behind it.
inline constexpr int KEY_COPY_BYTES = 32;
static_assert(KEY_COPY_BYTES / 2 > head_shared(0xFFFF) && KEY_COPY_BYTES >= MAX_KEY_LENGTH);

// One dictionary block decoded: its keys whole, one after another (and room behind them for
// the last key's pieces).
struct DecodedBlock {
  int count = 0;
  int text = 0;
  std::array<std::uint16_t, WINDOW_ENTRIES / 2> documents;
  std::array<std::uint32_t, WINDOW_ENTRIES / 2> offsets;
  std::array<std::uint16_t, WINDOW_ENTRIES / 2> starts;
  std::array<std::uint8_t, WINDOW_TEXT_BYTES / 2 + KEY_COPY_BYTES> key_text;
};

// Dictionary blocks read lately, decoded: a lookup that comes back to a block (the words of
// one query, a scan that starts again, the next query) neither reads nor decodes it again.
// A block that came in the same read as the one before it is kept as read and decoded when a
// lookup first looks in it: the lookup before it wanted only where its first list begins.
inline constexpr int BLOCK_CACHE_SIZE = 16;
struct CachedBlock {
  // Made for a block about to be read into it: its arrays are left as they are (a defaulted
  // constructor would have them zeroed, 13 KB a block).
  CachedBlock() {}
  int number = 0;  // 0: empty
  unsigned last_use = 0;
  bool decoded = false;  // false: only `bytes` holds the block
  DecodedBlock block;
  std::array<std::uint8_t, DICTIONARY_BLOCK_SIZE + KEY_COPY_BYTES> bytes;  // zeros behind the block
};

struct IndexState {
  platform::Dos* dos = nullptr;
  char drive = 0;  // where the files lie, for the disc's reason of a read that failed
  // What messages call the files: "KJV: WORDS.IDX", "KJV: WORDS.MAS".
  std::string dictionary_name, postings_name;
  // Why the index cannot be read as it stands (see index_fault); "" while all went well.
  std::string fault;
  // The postings file is opened once: every read of it seeks first, so the readers of two lists
  // at once (a proximity pair) need no handle of their own.
  PostingsPages postings_pages;
  PostingsStream postings_a;
  PostingsStream postings_b;
  // Where the postings of each word of the line being evaluated begin, document by document.
  std::array<std::vector<PostingPlace>, MAX_LINE_WORDS> word_places;
  int dictionary = -1;
  IndexHeader header;
  KeyWindow window;
  std::vector<CachedBlock> block_cache;  // up to BLOCK_CACHE_SIZE while the index is open
  unsigned block_uses = 0;
};

// "\CODE\words.idx" and so on for the index of a kind in the database's directory.
std::string dictionary_path(std::string_view database_code, IndexKind kind);
std::string postings_path(std::string_view database_code, IndexKind kind);

void reset_index(IndexState& ix);
// 0, or -1 when either file cannot be opened or the dictionary's header is damaged (the screens
// then tell the user so); index_fault then says why, unless a file is simply not there.
int open_index(IndexState& ix, platform::Dos& dos, std::string_view postings, std::string_view dictionary);
void close_index(IndexState& ix);
// Why the index could not be read as it stands since it was opened or the fault cleared, in the
// user's terms: the disc's reason for a read that failed, else what is damaged ("KJV: WORDS.IDX
// is damaged: its block 12 lies past the end of the file"); ""
// while every read gave what the files hold. A reader that finds nothing where it read tells
// "not there" from "could not be read" by it.
const std::string& index_fault(IndexState& ix);
void clear_index_fault(IndexState& ix);

int estimate_block(const IndexState& ix, std::string_view name);
// A key equal to a word, and where its list lies.
struct FoundKey {
  int documents = 0;
  std::uint32_t postings_offset = 0;
  std::uint32_t postings_end = 0;  // where the next key's list begins (0: not known)
};
// Looks the word up in the decoded dictionary blocks where they are cached (the window and its
// cursor stay as they were): 1 when the index holds it, 0 when not, -1 for an empty or
// over-long word or an unreadable index.
int find_word(IndexState& ix, std::string_view name, FoundKey& out);
int load_block(IndexState& ix, int block);
int find_key(IndexState& ix, std::string_view name);
// Puts the cursor on the first key of the index that is not below the name, loading blocks as
// far as needed in either direction: 0 then; 1 when every key sorts below the name (the cursor
// is on the last key); -1 for an empty or over-long name or an unreadable index.
int locate_key(IndexState& ix, std::string_view name);
// The key under the cursor (without its end mark): 1, or -1 when there is no entry there.
int read_entry(const IndexState& ix, std::string& key, int& documents, std::uint32_t& postings_offset);
int move_cursor(IndexState& ix, int n, bool page);
// The cursor onto the next key held in the window; false (and no move) on the window's last.
// Inline: a wildcard's scan steps over every key it passes.
inline bool step_within_window(IndexState& ix) {
  KeyWindow& w = ix.window;
  if (w.cursor_entry + 1 >= w.entries()) return false;
  ++w.cursor_entry;
  w.cursor_text = w.key_starts[static_cast<std::size_t>(w.cursor_entry)];
  return true;
}
// The cursor onto the key after the window's last, through move_cursor; false on the index's
// last key.
bool step_past_window(IndexState& ix);
// The cursor onto the next key of the index: within the window, or past its end. False on the
// index's last key.
inline bool step_to_next_key(IndexState& ix) { return step_within_window(ix) || step_past_window(ix); }
// Where the postings of the key after the cursor begin, when the window holds that key (else
// 0): the postings are written key after key, so the cursor's list ends there, and its reads
// ahead need go no further. Only a hint: a list that goes on past it is read on all the same.
std::uint32_t postings_end_of_cursor(const IndexState& ix);
// Dictionary block b (with the one after it, as a lookup reads them) is about to be read, unless
// it is decoded already: the host may fetch it meanwhile.
void will_need_block(IndexState& ix, int b);
// The keys that begin with `prefix` are about to be scanned: the blocks that may hold them
// (as the block-key table tells, PREFIX_BLOCKS_ASKED at most, and the two after the last, which
// a scan that ends there reads) are
// asked for at once, unless the first is decoded already, so that a scan over several blocks
// waits for the disc once rather than block after block.
inline constexpr int PREFIX_BLOCKS_ASKED = 32;
void will_need_prefix_blocks(IndexState& ix, std::string_view prefix);
// The key's list from `offset` to `end` (0: not known) is about to be read: the host may
// fetch it while the other lists of the line are looked up and read.
void will_need_postings(IndexState& ix, std::uint32_t offset, std::uint32_t end);
// The key's documents from its postings; `end`, where its list is known to end (0 when not).
void postings_to_docset(IndexState& ix, std::uint32_t offset, int documents, DocSet& set, std::uint32_t end = 0);
// The same added to the set as it stands (one that is empty already is not cleared again).
void add_postings_to_docset(IndexState& ix, std::uint32_t offset, int documents, DocSet& set, std::uint32_t end = 0);
// postings_to_docset that also notes where each posting begins (for the phrase check).
void postings_to_docset(IndexState& ix, std::uint32_t offset, int documents, DocSet& set,
                        std::vector<PostingPlace>& places, std::uint32_t end = 0);
// Narrows `set` to the documents that the key's postings also hold, noting where their
// postings begin. Whole postings are stepped over by their lengths (no position is read), and
// the walk stops once it has passed the last document of the set.
void narrow_by_postings(IndexState& ix, std::uint32_t offset, int documents, DocSet& set,
                        std::vector<PostingPlace>& places, std::uint32_t end = 0);

// Helpers over the window for the browser and the wildcard scan.
std::string window_key(const IndexState& ix, int entry);  // empty when outside the window
// The key's bytes as the window holds them (its last byte has bit 7 set); empty outside it.
std::string_view window_key_bytes(const IndexState& ix, int entry);
bool window_at_end_of_index(const IndexState& ix);      // the window holds last_block
// Where the cursor stands in the index (block and entry), to tell whether a move moved.
long cursor_position(const IndexState& ix);

}  // namespace qf
