// Index files and key lookup, over the byte grammar of format/index_format.h.
//
// Nothing read from either file is trusted: blocks are decoded within their 2048 bytes and
// the window's arrays, keys are cut at 30 bytes, and reads past the end give zeros. A read
// that fails, a block the file does not hold or a list of postings the file ends inside is
// kept as the index's fault, so that a key that could not be read is never taken for one the
// index lacks.

#include "search/index_files.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>

#include "base/invariant.h"
#include "format/little_endian.h"
#include "format/user_text.h"
#include "platform/dos.h"
#include "search/docset_ops.h"

namespace qf {

namespace {

// The bytes of a key's suffix from `at`: up to and including the first that carries the end
// mark, or `room` when none does before the block ends. Eight bytes are looked at a time; the
// block is followed by zeros, which carry no mark.
int suffix_bytes(const std::uint8_t* at, int room) {
  for (int i = 0; i < room; i += 8)
    if (const std::uint64_t marks = le64(at + i) & 0x8080808080808080ull)
      return std::min(room, i + std::countr_zero(marks) / 8 + 1);
  return room;
}

// Each key is written whole behind the one before it; its shared characters are taken from
// that key, whose end mark they must not carry. The first 16 bytes of the key being built are
// kept in two words: the shared part (at most 15 bytes) comes from them and the suffix from
// the block, so the text is only written, one wide store at a time, and never read back.
// `block` is followed by KEY_COPY_BYTES bytes of zeros.
void decode_block(const std::uint8_t* block, DecodedBlock& out) {
  constexpr std::uint64_t NO_MARKS = 0x7F7F7F7F7F7F7F7Full;
  int count = 0, text_used = 0;
  std::uint64_t key_lo = 0, key_hi = 0;  // the last key's first 16 bytes
  int previous_length = 0;
  int pos = 0;
  std::uint8_t* text = out.key_text.data();
  const int entries_limit = static_cast<int>(out.documents.size());
  while (pos + 6 < DICTIONARY_BLOCK_SIZE && count < entries_limit) {
    const std::uint16_t head = le16(block + pos);
    if (head == 0) break;
    const int shared = std::min<int>(head_shared(head), previous_length);
    const auto entry = static_cast<std::size_t>(count);
    out.documents[entry] = static_cast<std::uint16_t>(head_documents(head));
    out.offsets[entry] = le32(block + pos + 2);
    const int start = text_used;
    out.starts[entry] = static_cast<std::uint16_t>(start);
    pos += 6;
    const int suffix = suffix_bytes(block + pos, DICTIONARY_BLOCK_SIZE - pos);
    const int length = std::min(shared + suffix, MAX_KEY_LENGTH);

    // The shared bytes, then the suffix shifted in behind them.
    const unsigned bits = 8u * static_cast<unsigned>(shared);
    const std::uint64_t s_lo = le64(block + pos), s_hi = le64(block + pos + 8);
    std::uint64_t lo, hi;
    if (bits == 0) {
      lo = s_lo;
      hi = s_hi;
    } else if (bits < 64) {
      const std::uint64_t keep = (1ull << bits) - 1;
      lo = (key_lo & keep & NO_MARKS) | (s_lo << bits);
      hi = (s_hi << bits) | (s_lo >> (64 - bits));
    } else {
      const std::uint64_t keep = bits == 64 ? 0 : (1ull << (bits - 64)) - 1;
      lo = key_lo & NO_MARKS;
      hi = (key_hi & keep & NO_MARKS) | (bits == 64 ? s_lo : s_lo << (bits - 64));
    }
    // The end mark goes on the last byte in the words themselves (a key cut at its longest, or
    // by the block's end, lacks it), so the text is written once.
    const auto last = static_cast<unsigned>(length - 1);
    const std::uint64_t mark = std::uint64_t{KEY_END_BIT} << (8 * (last % 8));
    key_lo = lo;
    key_hi = hi;
    if (last < 8) lo |= mark;
    else if (last < 16) hi |= mark;
    put_le64(text + start, lo);
    put_le64(text + start + 8, hi);
    if (length > 16) {
      std::uint64_t more_lo = le64(block + pos + (16 - shared)), more_hi = le64(block + pos + (24 - shared));
      if (last < 24) more_lo |= mark;
      else more_hi |= mark;
      put_le64(text + start + 16, more_lo);
      put_le64(text + start + 24, more_hi);
    }
    pos += suffix;
    text_used += length;
    previous_length = length;
    ++count;
  }
  out.count = count;
  out.text = text_used;
}

// Places a decoded block at entry `first_entry` and text offset `first_text` of the window.
void place(KeyWindow& w, const DecodedBlock& d, int first_entry, int first_text) {
  for (int i = 0; i < d.count; ++i) {
    const auto at = static_cast<std::size_t>(first_entry + i);
    w.documents[at] = d.documents[static_cast<std::size_t>(i)];
    w.postings_offsets[at] = d.offsets[static_cast<std::size_t>(i)];
    w.key_starts[at] = static_cast<std::uint16_t>(first_text + d.starts[static_cast<std::size_t>(i)]);
  }
  std::memcpy(w.key_text.data() + first_text, d.key_text.data(), static_cast<std::size_t>(d.text));
}

// Moves the entries from `from` to the end of the window (with their text) to the front.
void move_to_front(KeyWindow& w, int from) {
  const int count = w.entries() - from;
  if (count <= 0) return;
  const int text_from = w.key_starts[static_cast<std::size_t>(from)];
  const int text_end = w.text_bytes();
  std::memmove(w.documents.data(), w.documents.data() + from, static_cast<std::size_t>(count) * sizeof(w.documents[0]));
  std::memmove(w.postings_offsets.data(), w.postings_offsets.data() + from,
               static_cast<std::size_t>(count) * sizeof(w.postings_offsets[0]));
  std::memmove(w.key_text.data(), w.key_text.data() + text_from, static_cast<std::size_t>(text_end - text_from));
  for (int i = 0; i < count; ++i)
    w.key_starts[static_cast<std::size_t>(i)] =
        static_cast<std::uint16_t>(w.key_starts[static_cast<std::size_t>(from + i)] - text_from);
}

int key_length_at(const KeyWindow& w, int entry) {
  const int start = w.key_starts[static_cast<std::size_t>(entry)];
  const int end = entry + 1 < w.entries() ? w.key_starts[static_cast<std::size_t>(entry + 1)] : w.text_bytes();
  return end - start;
}

// Compares the name with a window key over the first min(lengths) bytes, as unsigned bytes.
int compare_prefix(const KeyWindow& w, int entry, std::string_view name, int& key_length) {
  key_length = key_length_at(w, entry);
  const std::uint8_t* k = w.key_text.data() + w.key_starts[static_cast<std::size_t>(entry)];
  const int n = std::min<int>(key_length, static_cast<int>(name.size()));
  for (int i = 0; i < n; ++i) {
    const int a = static_cast<std::uint8_t>(name[static_cast<std::size_t>(i)]);
    const int b = k[i] & 0x7F;
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}

void set_cursor_entry(KeyWindow& w, int entry) {
  w.cursor_entry = std::clamp(entry, 0, std::max(0, w.entries() - 1));
  w.cursor_text = w.entries() > 0 ? w.key_starts[static_cast<std::size_t>(w.cursor_entry)] : 0;
}

void finish_window(KeyWindow& w) { w.documents[static_cast<std::size_t>(w.entries())] = 0; }

}  // namespace

PostingsPages::PostingsPages(int capacity) : slots_(static_cast<std::size_t>(std::clamp(capacity, READ_AHEAD, MOST_PAGES))) {
  std::size_t places = 1;
  while (places < 2 * slots_.size()) places <<= 1;
  places_.resize(places);
}

void PostingsPages::attach(platform::Dos* dos, int handle) {
  dos_ = dos;
  handle_ = handle;
  for (int i = 0; i < fresh_; ++i) slots_[static_cast<std::size_t>(i)].number = NO_PAGE;
  if (fresh_ > 0) std::fill(places_.begin(), places_.end(), Place{});
  fresh_ = 0;
  if (handle < 0) room_.reset();
  uses_ = 0;
  reads_ = 0;
  clear_faults();
  ++epoch_;
}

int PostingsPages::find(std::uint32_t number) const {
  const std::size_t mask = places_.size() - 1;
  for (std::size_t i = place_of(number);; i = (i + 1) & mask) {
    if (places_[i].number == number) return places_[i].slot;
    if (places_[i].number == NO_PAGE) return -1;
  }
}

void PostingsPages::note(std::uint32_t number, int slot) {
  const std::size_t mask = places_.size() - 1;
  std::size_t i = place_of(number);
  while (places_[i].number != NO_PAGE && places_[i].number != number) i = (i + 1) & mask;
  places_[i] = {number, slot};
}

// Takes the page out and moves up the ones behind it that would no longer be found.
void PostingsPages::forget(std::uint32_t number) {
  const std::size_t mask = places_.size() - 1;
  std::size_t i = place_of(number);
  while (places_[i].number != number) {
    if (places_[i].number == NO_PAGE) return;
    i = (i + 1) & mask;
  }
  for (std::size_t j = (i + 1) & mask; places_[j].number != NO_PAGE; j = (j + 1) & mask) {
    const std::size_t home = place_of(places_[j].number);
    // The entry at j may fill the gap at i unless its home lies cyclically in (i, j].
    if (((j - home) & mask) >= ((j - i) & mask)) {
      places_[i] = places_[j];
      i = j;
    }
  }
  places_[i] = Place{};
}

// Slots never used come first; once all have been, the run whose newest page was used
// longest ago gives its room.
int PostingsPages::take_slots(int count) {
  const int capacity = static_cast<int>(slots_.size());
  int first = fresh_;
  if (fresh_ + count > capacity) {
    // The newest use in each run of `count` slots, by a sliding maximum: runs of a long
    // list's read cost no more to weigh than runs of one page.
    auto use_of = [&](int s) {
      const Slot& slot = slots_[static_cast<std::size_t>(s)];
      return slot.number != NO_PAGE ? slot.last_use : 0u;
    };
    std::array<int, MOST_PAGES> window{};  // slots whose uses fall, from the run's newest on
    int head = 0, tail = 0;
    unsigned best = ~0u;
    for (int s = 0; s < capacity; ++s) {
      while (tail > head && use_of(window[static_cast<std::size_t>(tail - 1)]) <= use_of(s)) --tail;
      window[static_cast<std::size_t>(tail++)] = s;
      if (window[static_cast<std::size_t>(head)] <= s - count) ++head;
      const int run = s - count + 1;
      if (run < 0) continue;
      const unsigned newest = use_of(window[static_cast<std::size_t>(head)]);
      if (newest < best) {
        best = newest;
        first = run;
      }
    }
  }
  bool moved = false;
  for (int k = 0; k < count; ++k) {
    Slot& slot = slots_[static_cast<std::size_t>(first + k)];
    if (slot.number == NO_PAGE) continue;
    forget(slot.number);
    slot.number = NO_PAGE;
    moved = true;
  }
  if (moved) ++epoch_;
  QF_INVARIANT(first >= 0 && first + count <= capacity, "the slots taken for a read lie in the cache");
  return first;
}

const std::uint8_t* PostingsPages::page(std::uint32_t number, std::uint32_t& size, std::uint32_t last) {
  size = 0;
  if (!dos_ || handle_ < 0) return nullptr;
  if (const int at = find(number); at >= 0) {
    Slot& s = slots_[static_cast<std::size_t>(at)];
    QF_INVARIANT(s.number == number, "a postings page found in the slot that holds it");
    s.last_use = ++uses_;
    size = s.size;
    return room_.get() + static_cast<std::size_t>(at) * PAGE_BYTES;
  }
  // A walk whose end is known reads on up to it; a page whose predecessor is here is likely
  // part of a walk of unknown end: read on for a few pages more. Either way only as far as the
  // pages are not here already.
  const bool bounded = last != NO_PAGE && last > number;
  const int most = bounded ? std::min(LIST_READ, std::max(READ_AHEAD, static_cast<int>(slots_.size()) / 4)) : READ_AHEAD;
  int count = 1;
  if (bounded || (last == NO_PAGE && number > 0 && find(number - 1) >= 0))
    while (count < most && number + static_cast<std::uint32_t>(count) != NO_PAGE &&
           (!bounded || number + static_cast<std::uint32_t>(count) <= last) &&
           find(number + static_cast<std::uint32_t>(count)) < 0)
      ++count;
  if (!room_) room_.reset(new std::uint8_t[slots_.size() * PAGE_BYTES]);
  const int first = take_slots(count);
  std::uint8_t* into = room_.get() + static_cast<std::size_t>(first) * PAGE_BYTES;
  ++reads_;
  const long got =
      dos_->read_at(handle_, std::uint64_t{number} * PAGE_BYTES, into, static_cast<long>(count) * PAGE_BYTES);
  if (got < 0) {
    // Kept as no page: a read that failed is not the file's end, and may be read again.
    read_failed_ = true;
    return nullptr;
  }
  for (int k = 0; k < count; ++k) {
    const long have = std::clamp<long>(got - static_cast<long>(k) * PAGE_BYTES, 0, PAGE_BYTES);
    if (k > 0 && have == 0) break;
    Slot& s = slots_[static_cast<std::size_t>(first + k)];
    s.number = number + static_cast<std::uint32_t>(k);
    s.size = static_cast<std::uint32_t>(have);
    s.last_use = ++uses_;
    note(s.number, first + k);
    fresh_ = std::max(fresh_, first + k + 1);
  }
  size = slots_[static_cast<std::size_t>(first)].size;
  return into;
}

void PostingsPages::will_need(std::uint32_t offset, std::uint32_t end) {
  if (!dos_ || handle_ < 0 || end <= offset) return;
  const std::uint32_t first = offset / PAGE_BYTES;
  if (find(first) >= 0) return;
  const std::uint64_t from = std::uint64_t{first} * PAGE_BYTES;
  dos_->will_need(handle_, from, std::uint64_t{end} - from);
}

void PostingsStream::attach(platform::Dos* dos, int handle) {
  if (!own_) own_ = std::make_unique<PostingsPages>(16);
  own_->attach(dos, handle);
  pages_ = own_.get();
  page_start_ = 1;
  page_end_ = 0;
}

void PostingsStream::share(PostingsPages& pages) {
  pages_ = &pages;
  page_start_ = 1;
  page_end_ = 0;
}

void PostingsStream::detach() {
  if (own_) own_->attach(nullptr, -1);
  pages_ = nullptr;
  page_start_ = 1;
  page_end_ = 0;
}

bool PostingsStream::turn_to(std::uint32_t offset) {
  if (!pages_) return false;
  const std::uint32_t number = offset / PostingsPages::PAGE_BYTES;
  std::uint32_t size = 0;
  // Past the end the walk expected, it goes on as a walk of unknown end.
  const std::uint8_t* p = pages_->page(number, size, last_page_ >= number ? last_page_ : PostingsPages::NO_PAGE);
  epoch_ = pages_->epoch();
  page_ = p;
  page_start_ = std::uint64_t{number} * PostingsPages::PAGE_BYTES;
  page_end_ = page_start_ + (p ? size : 0);
  return p && offset < page_end_;
}

std::size_t PostingsStream::read_at(std::uint32_t offset, void* out, std::size_t count) {
  auto* dst = static_cast<std::uint8_t*>(out);
  if (count == 0) return 0;  // a posting of no positions reads nothing, into no storage
  std::size_t done = 0;
  std::uint64_t at = offset;
  while (done < count && at <= 0xFFFFFFFFu) {
    const auto here = static_cast<std::uint32_t>(at);
    if (!(here >= page_start_ && here < page_end_ && epoch_ == pages_->epoch()) && !turn_to(here)) break;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, page_end_ - at));
    std::memcpy(dst + done, page_ + (at - page_start_), n);
    done += n;
    at += n;
    if (page_end_ - page_start_ < PostingsPages::PAGE_BYTES) break;  // the file's last page
  }
  if (done < count) {
    std::memset(dst + done, 0, count - done);
    note_cut();
  }
  return done;
}

std::uint16_t PostingsStream::u16_slow(std::uint32_t offset) {
  std::uint8_t b[2];
  read_at(offset, b, 2);
  return le16(b);
}

IndexKind index_kind_of_row(int row) { return static_cast<IndexKind>(std::clamp(row, 0, INDEX_KINDS - 1)); }

std::string_view index_kind_name(IndexKind kind) {
  static_assert(INDEX_NAMES.size() == INDEX_KINDS);
  return INDEX_NAMES[static_cast<std::size_t>(std::clamp(static_cast<int>(kind), 0, INDEX_KINDS - 1))];
}

namespace {
std::string index_path(std::string_view database_code, IndexKind kind, std::string_view extension) {
  std::string path(1, '\\');
  path.append(database_code);
  path.push_back('\\');
  path.append(index_kind_name(kind));
  path.append(extension);
  return path;
}
}  // namespace

std::string dictionary_path(std::string_view database_code, IndexKind kind) {
  return index_path(database_code, kind, DICTIONARY_EXTENSION);
}
std::string postings_path(std::string_view database_code, IndexKind kind) {
  return index_path(database_code, kind, POSTINGS_EXTENSION);
}

void reset_index(IndexState& ix) {
  close_index(ix);
  ix.header = IndexHeader{};
  // An empty window: what lies past its entries is never read.
  KeyWindow& w = ix.window;
  w.block_a = w.count_a = w.text_a = 0;
  w.block_b = w.count_b = w.text_b = 0;
  w.cursor_entry = w.cursor_text = 0;
  finish_window(w);
}

namespace {
// The room for the cached blocks is taken as blocks are read: a first search that reads two
// blocks fills two.
void forget_blocks(IndexState& ix) {
  ix.block_cache.clear();
  ix.block_cache.reserve(BLOCK_CACHE_SIZE);
  ix.block_uses = 0;
}

// "KJV: WORDS.IDX" for "\KJV\words.idx": the database's code and the file's name.
std::string index_file_name(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\:");
  std::string name(path.substr(slash == std::string_view::npos ? 0 : slash + 1));
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string_view folder = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
  if (const std::size_t up = folder.find_last_of("\\:"); up != std::string_view::npos) folder.remove_prefix(up + 1);
  return folder.empty() ? name : disc_text(folder) + ": " + name;
}

// The first fault met is the one kept: what follows it may come of it.
void note_fault(IndexState& ix, std::string why) {
  if (ix.fault.empty()) ix.fault = std::move(why);
}

// A read of an index file that failed: the disc's reason, else the file's name.
void note_failed_read(IndexState& ix, const std::string& file) {
  platform::ReadFault f = ix.dos ? ix.dos->read_fault(ix.drive) : platform::ReadFault{};
  note_fault(ix, f ? f.reason : file + " cannot be read");
}

}  // namespace

int open_index(IndexState& ix, platform::Dos& dos, std::string_view postings, std::string_view dictionary) {
  close_index(ix);
  forget_blocks(ix);
  ix.dos = &dos;
  ix.drive = postings.size() >= 2 && postings[1] == ':' ? postings[0] : dos.current_drive();
  ix.dictionary_name = index_file_name(dictionary);
  ix.postings_name = index_file_name(postings);
  ix.fault.clear();
  // A file that is simply not there leaves no fault: the index is missing, not unreadable.
  auto refused = [&] {
    if (const platform::ReadFault f = dos.read_fault(ix.drive)) ix.fault = f.reason;
    return -1;
  };
  dos.forget_read_fault(ix.drive);
  const int a = dos.open(postings, platform::OpenMode::read);
  if (a < 0) return refused();
  const int d = dos.open(dictionary, platform::OpenMode::read);
  if (d < 0) {
    dos.close(a);
    return refused();
  }
  // Lists and blocks are read where a query's words lead: reading on past them is wasted.
  dos.expect_scattered_reads(a);
  dos.expect_scattered_reads(d);
  ix.postings_pages.attach(&dos, a);
  ix.postings_a.share(ix.postings_pages);
  ix.postings_b.share(ix.postings_pages);
  ix.dictionary = d;

  // The header, the letter table and the block-key table in one read: the first lookup needs
  // them all.
  std::array<std::uint8_t, INDEX_HEADER_FIXED_BYTES + BLOCK_KEY_TABLE_LIMIT> head{};
  const long held = dos.read_at(d, 0, head.data(), static_cast<long>(head.size()));
  IndexHeader& h = ix.header;
  static_cast<IndexHead&>(h) = decode_index_head(head.data());
  // Block 0 is the header: keys are never read from it, whatever the header says.
  h.first_block = std::max(h.first_block, 1);
  if (h.key_width < 1 || h.key_width > MAX_KEY_LENGTH) h.key_count = 0;
  if (h.key_count > 0 && h.key_count * h.key_width > BLOCK_KEY_TABLE_LIMIT) h.key_count = BLOCK_KEY_TABLE_LIMIT / h.key_width;
  const auto table = static_cast<std::size_t>(h.key_count * std::max(h.key_width, 0));
  h.block_keys.assign(head.begin() + INDEX_HEADER_FIXED_BYTES,
                      head.begin() + INDEX_HEADER_FIXED_BYTES + static_cast<long>(table));
  if (held < 0) {
    note_failed_read(ix, ix.dictionary_name);
  } else if (held < INDEX_HEADER_FIXED_BYTES) {
    // Blocks and a table that the file does not hold are found out as they are read; a header
    // it does not hold leaves nothing to read.
    note_fault(ix, ix.dictionary_name + " is damaged: it ends inside its header");
  }
  if (!ix.fault.empty()) {
    close_index(ix);
    return -1;
  }
  return 0;
}

const std::string& index_fault(IndexState& ix) {
  if (ix.fault.empty() && ix.postings_pages.read_failed()) note_failed_read(ix, ix.postings_name);
  if (ix.fault.empty() && ix.postings_pages.cut())
    note_fault(ix, ix.postings_name + " is damaged: the postings of a key run past its end");
  return ix.fault;
}

void clear_index_fault(IndexState& ix) {
  ix.fault.clear();
  ix.postings_pages.clear_faults();
}

void close_index(IndexState& ix) {
  if (ix.dos) {
    if (ix.postings_pages.handle() >= 0) ix.dos->close(ix.postings_pages.handle());
    if (ix.dictionary >= 0) ix.dos->close(ix.dictionary);
  }
  ix.postings_pages.attach(nullptr, -1);
  ix.postings_a.detach();
  ix.postings_b.detach();
  ix.dictionary = -1;
  // The caches' room is only wanted while an index is open.
  std::vector<CachedBlock>().swap(ix.block_cache);
}

// The block where the name's search begins: the block before the first block whose leading
// key is not below the name. The block-key table is consulted for every name (one that begins
// with a digit as well), so that the lookup starts where the key is, wherever that is.
int estimate_block(const IndexState& ix, std::string_view name) {
  const IndexHeader& h = ix.header;
  const int len = static_cast<int>(name.size());
  if (len < 1 || len > MAX_KEY_LENGTH) return -1;
  const unsigned first = static_cast<std::uint8_t>(name[0]);
  const bool letter = first >= 'a' && first <= 'z';
  int b = letter ? h.letter_blocks[first - 'a'] : h.first_block;
  if (b < h.first_block || b > std::max(h.first_block, h.last_block)) b = h.first_block;
  if (len == 1 && letter) return b;
  const int w = std::min(h.key_width, len);
  if (w < 1 || h.key_count == 0) return b;
  int i = std::clamp(b - h.first_block, 0, h.key_count);
  auto below = [&](int entry) {
    const std::uint8_t* k = h.block_keys.data() + static_cast<std::size_t>(entry * h.key_width);
    return std::memcmp(k, name.data(), static_cast<std::size_t>(w)) < 0;
  };
  // The letter table may point past the name's block (a damaged or unusual table): go back.
  while (i > 0 && !below(i - 1)) --i;
  while (i < h.key_count && below(i)) ++i;
  return i > 0 ? h.first_block + i - 1 : h.first_block;
}

namespace {

// Copies block b's bytes from `from` into the cache, in the room of the block used longest ago
// once it is full; decoded at once unless a lookup is yet to look in it.
CachedBlock& keep_in_cache(IndexState& ix, int b, const std::uint8_t* from, bool decode) {
  const bool room_left = ix.block_cache.size() < BLOCK_CACHE_SIZE;
  if (room_left) ix.block_cache.emplace_back();
  CachedBlock& room = room_left ? ix.block_cache.back()
                          : *std::min_element(ix.block_cache.begin(), ix.block_cache.end(),
                                              [](const CachedBlock& x, const CachedBlock& y) { return x.last_use < y.last_use; });
  std::memcpy(room.bytes.data(), from, DICTIONARY_BLOCK_SIZE);
  std::fill(room.bytes.begin() + DICTIONARY_BLOCK_SIZE, room.bytes.end(), std::uint8_t{0});
  room.decoded = decode;
  if (decode) decode_block(room.bytes.data(), room.block);
  room.number = b;
  room.last_use = ++ix.block_uses;
  return room;
}

// Where the block's first list begins: false for a block of no keys.
bool first_list_offset(const CachedBlock& c, std::uint32_t& offset) {
  if (c.decoded) {
    if (c.block.count == 0) return false;
    offset = c.block.offsets[0];
    return true;
  }
  if (le16(c.bytes.data()) == 0) return false;  // as decode_block ends a block
  offset = le32(c.bytes.data() + 2);
  return true;
}

CachedBlock* find_cached(IndexState& ix, int b) {
  for (CachedBlock& c : ix.block_cache)
    if (c.number == b) return &c;
  return nullptr;
}

// One of the index's key blocks, which an open index can read. Blocks before first_block
// belong to the header: decoding them would invent keys.
bool key_block(const IndexState& ix, int b) {
  return b >= ix.header.first_block && b <= ix.header.last_block && ix.dos != nullptr && ix.dictionary >= 0 &&
         ix.block_cache.capacity() > 0;
}

// Block b decoded, from the cache or read into it; nullptr for a block that is not one of the
// index's key blocks, or that cannot be read (noted as the index's fault). The block after it
// comes in the same read (the two lie side by side), since the first key there tells where
// the last list of this one ends. A short read leaves zeros behind the keys; a block that
// cannot be read, or that the file no longer holds, is no block of no keys and is not kept.
const DecodedBlock* cached_block(IndexState& ix, int b) {
  if (!key_block(ix, b)) return nullptr;
  if (CachedBlock* c = find_cached(ix, b)) {
    c->last_use = ++ix.block_uses;
    if (!c->decoded) {
      decode_block(c->bytes.data(), c->block);
      c->decoded = true;
    }
    return &c->block;
  }
  const bool with_next = b < ix.header.last_block && !find_cached(ix, b + 1);
  std::array<std::uint8_t, 2 * DICTIONARY_BLOCK_SIZE> bytes{};
  const std::uint64_t at = std::uint64_t(b) * DICTIONARY_BLOCK_SIZE;
  long got = ix.dos->read_at(ix.dictionary, at, bytes.data(), (with_next ? 2 : 1) * DICTIONARY_BLOCK_SIZE);
  // The next block only comes along: a place there that cannot be read is no fault of this one.
  if (got < 0 && with_next) got = ix.dos->read_at(ix.dictionary, at, bytes.data(), DICTIONARY_BLOCK_SIZE);
  else if (got > DICTIONARY_BLOCK_SIZE) keep_in_cache(ix, b + 1, bytes.data() + DICTIONARY_BLOCK_SIZE, false);
  if (got < 0) note_failed_read(ix, ix.dictionary_name);
  if (got == 0)
    note_fault(ix, ix.dictionary_name + " is damaged: its block " + std::to_string(b) + " lies past the end of the file");
  if (got <= 0) return nullptr;
  return &keep_in_cache(ix, b, bytes.data(), true).block;
}

// The decoded key's bytes against the name, as unsigned bytes without the end mark: below 0
// when the key sorts before the name.
int compare_key(const DecodedBlock& d, int entry, std::string_view name) {
  const auto e = static_cast<std::size_t>(entry);
  const int start = d.starts[e];
  const int end = entry + 1 < d.count ? d.starts[e + 1] : d.text;
  const std::uint8_t* k = d.key_text.data() + start;
  const int key_length = end - start;
  const int n = std::min<int>(key_length, static_cast<int>(name.size()));
  for (int i = 0; i < n; ++i) {
    const int a = k[i] & 0x7F;
    const int c = static_cast<std::uint8_t>(name[static_cast<std::size_t>(i)]);
    if (a != c) return a < c ? -1 : 1;
  }
  return key_length < static_cast<int>(name.size()) ? -1 : key_length > static_cast<int>(name.size()) ? 1 : 0;
}

// The key is the name, byte for byte (its end mark aside).
bool key_is(const DecodedBlock& d, int entry, std::string_view name) {
  const auto e = static_cast<std::size_t>(entry);
  const int start = d.starts[e];
  const int end = entry + 1 < d.count ? d.starts[e + 1] : d.text;
  if (end - start != static_cast<int>(name.size()) || name.empty()) return false;
  const std::uint8_t* k = d.key_text.data() + start;
  if (k[0] == 0) return false;  // no key: the block's bytes ran out
  const std::size_t last = name.size() - 1;
  return std::memcmp(k, name.data(), last) == 0 && (k[last] & 0x7F) == static_cast<std::uint8_t>(name[last]);
}

}  // namespace

int find_word(IndexState& ix, std::string_view name, FoundKey& out) {
  const int start = estimate_block(ix, name);
  if (start < 0) return -1;
  int b = start;
  const DecodedBlock* d = cached_block(ix, b);
  if (!d && !key_block(ix, b)) d = cached_block(ix, b = ix.header.first_block);
  if (!d) return -1;
  bool went_forward = false;
  const int steps_limit = ix.header.last_block - ix.header.first_block + 2;
  for (int steps = 0; steps < steps_limit; ++steps) {
    int lo = 0, hi = d->count;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (compare_key(*d, mid, name) < 0) lo = mid + 1;
      else hi = mid;
    }
    if (lo == d->count) {  // every key here sorts before the name: it can only lie further on
      const DecodedBlock* next = cached_block(ix, b + 1);
      if (!next) return key_block(ix, b + 1) ? -1 : 0;
      d = next;
      ++b;
      went_forward = true;
      continue;
    }
    if (lo == 0 && !went_forward && b > ix.header.first_block && compare_key(*d, 0, name) > 0) {
      // The table of block keys pointed past the name's block.
      const DecodedBlock* previous = cached_block(ix, b - 1);
      if (!previous) return -1;  // b - 1 is a key block: b is above the first
      d = previous;
      --b;
      continue;
    }
    const auto e = static_cast<std::size_t>(lo);
    if (!key_is(*d, lo, name)) return 0;
    out.documents = d->documents[e];
    out.postings_offset = d->offsets[e];
    out.postings_end = 0;
    if (lo + 1 < d->count) {
      out.postings_end = d->offsets[e + 1];
    } else if (const CachedBlock* next = find_cached(ix, b + 1)) {
      if (!first_list_offset(*next, out.postings_end)) out.postings_end = 0;
    }
    return 1;
  }
  return 0;
}

int load_block(IndexState& ix, int b) {
  KeyWindow& w = ix.window;
  if (!key_block(ix, b)) return -1;
  if (b == w.block_a || (w.block_b != 0 && b == w.block_b)) return 0;
  const DecodedBlock* cached = cached_block(ix, b);
  if (!cached) return -1;
  const DecodedBlock& d = *cached;

  if (w.block_a < 1 || b < w.block_a - 1 || (w.block_b == 0 && b > w.block_a + 1) || b > w.block_a + 2) {
    w.block_a = b;
    w.count_a = d.count;
    w.text_a = d.text;
    w.block_b = w.count_b = w.text_b = 0;
    place(w, d, 0, 0);
    w.cursor_entry = w.cursor_text = 0;
  } else if (b == w.block_a + 1) {
    place(w, d, w.count_a, w.text_a);
    w.block_b = b;
    w.count_b = d.count;
    w.text_b = d.text;
  } else if (b == w.block_a + 2) {
    const int dropped = w.count_a;
    const int dropped_text = w.text_a;
    move_to_front(w, w.count_a);
    w.block_a = w.block_b;
    w.count_a = w.count_b;
    w.text_a = w.text_b;
    place(w, d, w.count_a, w.text_a);
    w.block_b = b;
    w.count_b = d.count;
    w.text_b = d.text;
    w.cursor_entry -= dropped;
    w.cursor_text -= dropped_text;
  } else {  // b == block_a - 1: the old first block moves behind the new one
    const int keep = w.count_a;
    const int keep_text = w.text_a;
    std::memmove(w.documents.data() + d.count, w.documents.data(), static_cast<std::size_t>(keep) * sizeof(w.documents[0]));
    std::memmove(w.postings_offsets.data() + d.count, w.postings_offsets.data(),
                 static_cast<std::size_t>(keep) * sizeof(w.postings_offsets[0]));
    std::memmove(w.key_starts.data() + d.count, w.key_starts.data(), static_cast<std::size_t>(keep) * sizeof(w.key_starts[0]));
    std::memmove(w.key_text.data() + d.text, w.key_text.data(), static_cast<std::size_t>(keep_text));
    for (int i = 0; i < keep; ++i) w.key_starts[static_cast<std::size_t>(d.count + i)] += static_cast<std::uint16_t>(d.text);
    place(w, d, 0, 0);
    w.block_b = w.block_a;
    w.count_b = keep;
    w.text_b = keep_text;
    w.block_a = b;
    w.count_a = d.count;
    w.text_a = d.text;
    w.cursor_entry += d.count;
    w.cursor_text += d.text;
  }
  if (w.cursor_entry < 0) w.cursor_entry = 0;
  if (w.cursor_entry >= w.entries()) w.cursor_entry = std::max(0, w.entries() - 1);
  w.cursor_text = w.entries() > 0 ? w.key_starts[static_cast<std::size_t>(w.cursor_entry)] : 0;
  finish_window(w);
  return 0;
}

// The first key of the window that is not below the name: one that equals the name, begins
// with it, or sorts after it. The keys are in order, so the search halves the window.
int find_key(IndexState& ix, std::string_view name) {
  const int len = static_cast<int>(name.size());
  if (len < 1 || len > MAX_KEY_LENGTH) return -1;
  KeyWindow& w = ix.window;
  if (w.block_a < 1 || w.entries() == 0) return -1;
  auto below = [&](int e) {  // the key sorts before the name and does not begin with it
    int key_length = 0;
    const int r = compare_prefix(w, e, name, key_length);
    return r > 0 || (r == 0 && key_length < len);
  };
  int lo = 0, hi = w.entries();
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (below(mid)) lo = mid + 1;
    else hi = mid;
  }
  if (lo == w.entries()) return 1;
  if (lo == 0) {
    int key_length = 0;
    if (compare_prefix(w, 0, name, key_length) < 0) return -1;  // the name lies before the window
  }
  set_cursor_entry(w, lo);
  return 0;
}

// Steps block by block from the estimated block for as long as the name lies past the window
// (or before it), so that any key the index holds is found, however many blocks begin alike.
int locate_key(IndexState& ix, std::string_view name) {
  const int start = estimate_block(ix, name);
  if (start < 0) return -1;
  if (load_block(ix, start) != 0 && load_block(ix, ix.header.first_block) != 0) return -1;
  int r = find_key(ix, name);
  bool went_forward = false;
  const int steps_left_limit = ix.header.last_block - ix.header.first_block + 2;
  for (int steps = 0; r != 0 && steps < steps_left_limit; ++steps) {
    KeyWindow& w = ix.window;
    if (r > 0) {
      const int next = (w.block_b != 0 ? w.block_b : w.block_a) + 1;
      if (load_block(ix, next) != 0) {
        set_cursor_entry(w, w.entries() - 1);
        return 1;
      }
      went_forward = true;
    } else {
      if (went_forward || w.block_a <= ix.header.first_block || load_block(ix, w.block_a - 1) != 0) {
        set_cursor_entry(w, 0);
        return 0;
      }
    }
    r = find_key(ix, name);
  }
  if (r > 0) {
    set_cursor_entry(ix.window, ix.window.entries() - 1);
    return 1;
  }
  if (r < 0) set_cursor_entry(ix.window, 0);
  return 0;
}

int read_entry(const IndexState& ix, std::string& key, int& documents, std::uint32_t& postings_offset) {
  const KeyWindow& w = ix.window;
  key.clear();
  if (w.block_a < 1 || w.cursor_entry < 0 || w.cursor_entry >= w.entries()) return -1;
  const std::uint8_t* k = w.key_text.data() + w.key_starts[static_cast<std::size_t>(w.cursor_entry)];
  if (k[0] == 0) return -1;
  const int n = key_length_at(w, w.cursor_entry);
  key.assign(reinterpret_cast<const char*>(k), static_cast<std::size_t>(n));
  if (n > 0) key.back() = static_cast<char>(key.back() & 0x7F);
  documents = w.documents[static_cast<std::size_t>(w.cursor_entry)];
  postings_offset = w.postings_offsets[static_cast<std::size_t>(w.cursor_entry)];
  return 1;
}

bool step_past_window(IndexState& ix) {
  const long before = cursor_position(ix);
  move_cursor(ix, 1, false);
  return cursor_position(ix) != before;
}

int move_cursor(IndexState& ix, int n, bool page) {
  KeyWindow& w = ix.window;
  if (w.block_a < 1) return n < 0 ? -1 : 1;
  const int reserve = page ? 19 : 0;
  int result = 0;
  if (w.cursor_entry + n + reserve >= w.entries()) {
    load_block(ix, (w.block_b != 0 ? w.block_b : w.block_a) + 1);
    if (page && w.block_b != 0 && w.cursor_entry + reserve + n > w.entries()) {
      const int reduced = w.entries() - w.cursor_entry - reserve;
      n = n > 0 ? std::max(reduced, 0) : reduced;
      result = 1;
    }
  }
  if (w.cursor_entry + n < 0) {
    if (ix.header.first_block < w.block_a) load_block(ix, w.block_a - 1);
    if (w.cursor_entry + n < 0) {
      n = -w.cursor_entry;
      result = -1;
    }
  }
  set_cursor_entry(w, w.cursor_entry + n);
  if (w.cursor_text < 0) w.cursor_text = 0;
  return result;
}

namespace {

// Calls on(document, offset) for each of a key's `documents` postings from `offset`, in file
// order, while it returns true. The postings of a page are read from it in place; one whose
// head runs over the page's end is read through the stream.
template <class OnPosting>
void walk_postings_within(PostingsStream& in, std::uint32_t offset, int documents, OnPosting&& on) {
  int i = 0;
  while (i < documents) {
    const std::uint8_t* b = nullptr;
    const std::uint32_t avail = in.bytes_from(offset, b);
    if (avail < 4) {
      if (!in.holds(offset, 4)) {  // cut off by the file's end
        in.note_cut();
        return;
      }
      const std::uint16_t d = in.u16_at(offset);
      const std::uint16_t n = in.u16_at(offset + 2);
      if (!on(d, offset)) return;
      offset += 4u + 2u * n;
      ++i;
      continue;
    }
    std::uint32_t used = 0;
    while (i < documents && used + 4 <= avail) {
      const std::uint16_t d = le16(b + used);
      const std::uint32_t n = le16(b + used + 2);
      if (!on(d, offset + used)) return;
      used += 4u + 2u * n;
      ++i;
    }
    offset += used;
  }
}

// The same for a list known to end before `end` (0: not known).
template <class OnPosting>
void walk_postings(PostingsStream& in, std::uint32_t offset, int documents, std::uint32_t end, OnPosting&& on) {
  in.walk_ending_at(end > offset ? end : 0);
  walk_postings_within(in, offset, documents, on);
  in.walk_ending_at(0);
}

}  // namespace

void will_need_block(IndexState& ix, int b) {
  const IndexHeader& h = ix.header;
  if (!key_block(ix, b) || find_cached(ix, b)) return;
  ix.dos->will_need(ix.dictionary, std::uint64_t(b) * DICTIONARY_BLOCK_SIZE, (b < h.last_block ? 2u : 1u) * DICTIONARY_BLOCK_SIZE);
}

void will_need_prefix_blocks(IndexState& ix, std::string_view prefix) {
  const int first = estimate_block(ix, prefix);
  if (first < 0 || !key_block(ix, first) || find_cached(ix, first)) return;
  const IndexHeader& h = ix.header;
  int last = first;
  const int width = std::min<int>(h.key_width, static_cast<int>(prefix.size()));
  // Each block after the first whose leading key does not sort past the prefix may hold keys
  // that begin with it; the table says nothing of the blocks it does not reach.
  for (int i = first - h.first_block + 1; width >= 1 && i < h.key_count && last - first + 1 < PREFIX_BLOCKS_ASKED; ++i) {
    const std::uint8_t* k = h.block_keys.data() + static_cast<std::size_t>(i * h.key_width);
    if (std::memcmp(k, prefix.data(), static_cast<std::size_t>(width)) > 0) break;
    last = h.first_block + i;
  }
  // The block after the last tells where the last list ends, and is read with its own next.
  last = std::min(last + 2, h.last_block);
  ix.dos->will_need(ix.dictionary, std::uint64_t(first) * DICTIONARY_BLOCK_SIZE,
                    std::uint64_t(last - first + 1) * DICTIONARY_BLOCK_SIZE);
}

void will_need_postings(IndexState& ix, std::uint32_t offset, std::uint32_t end) {
  ix.postings_pages.will_need(offset, end);
}

std::uint32_t postings_end_of_cursor(const IndexState& ix) {
  const KeyWindow& w = ix.window;
  const int next = w.cursor_entry + 1;
  if (w.block_a < 1 || next <= 0 || next >= w.entries()) return 0;
  return w.postings_offsets[static_cast<std::size_t>(next)];
}

void postings_to_docset(IndexState& ix, std::uint32_t offset, int documents, DocSet& set, std::uint32_t end) {
  set.clear();
  add_postings_to_docset(ix, offset, documents, set, end);
}

void add_postings_to_docset(IndexState& ix, std::uint32_t offset, int documents, DocSet& set, std::uint32_t end) {
  walk_postings(ix.postings_a, offset, documents, end, [&](std::uint16_t d, std::uint32_t) {
    set.add(d);
    return true;
  });
}

void narrow_by_postings(IndexState& ix, std::uint32_t offset, int documents, DocSet& set,
                        std::vector<PostingPlace>& places, std::uint32_t end) {
  places.clear();
  const int last = last_document(set);
  // The documents of the set that the walk meets are kept; postings stand in document order,
  // and one that does not (a damaged list) only keeps no document of its own. Each posting
  // costs a look at one bit: a common word narrowing a few candidates is walked at the pace
  // of its list.
  DocSet kept;
  int passed = -1;  // the highest document met so far
  walk_postings(ix.postings_a, offset, documents, end, [&](std::uint16_t d, std::uint32_t at) {
    if (d > last) return false;
    if (d <= passed) return true;
    passed = d;
    if (set.has(d)) {
      kept.add(d);
      places.push_back({d, at});
    }
    return true;
  });
  set = kept;
}

void postings_to_docset(IndexState& ix, std::uint32_t offset, int documents, DocSet& set,
                        std::vector<PostingPlace>& places, std::uint32_t end) {
  set.clear();
  places.clear();
  places.reserve(static_cast<std::size_t>(std::max(documents, 0)));
  walk_postings(ix.postings_a, offset, documents, end, [&](std::uint16_t d, std::uint32_t at) {
    set.add(d);
    places.push_back({d, at});
    return true;
  });
}

std::string window_key(const IndexState& ix, int entry) {
  const KeyWindow& w = ix.window;
  std::string key;
  if (entry < 0 || entry >= w.entries()) return key;
  const std::uint8_t* k = w.key_text.data() + w.key_starts[static_cast<std::size_t>(entry)];
  const int n = key_length_at(w, entry);
  for (int i = 0; i < n; ++i) key.push_back(static_cast<char>(k[i] & 0x7F));
  return key;
}

std::string_view window_key_bytes(const IndexState& ix, int entry) {
  const KeyWindow& w = ix.window;
  if (entry < 0 || entry >= w.entries()) return {};
  const auto* k = reinterpret_cast<const char*>(w.key_text.data() + w.key_starts[static_cast<std::size_t>(entry)]);
  return {k, static_cast<std::size_t>(key_length_at(w, entry))};
}

bool window_at_end_of_index(const IndexState& ix) {
  const KeyWindow& w = ix.window;
  return (w.block_b != 0 ? w.block_b : w.block_a) >= ix.header.last_block;
}

long cursor_position(const IndexState& ix) {
  const KeyWindow& w = ix.window;
  if (w.cursor_entry < w.count_a) return static_cast<long>(w.block_a) * WINDOW_ENTRIES + w.cursor_entry;
  return static_cast<long>(w.block_b) * WINDOW_ENTRIES + (w.cursor_entry - w.count_a);
}

}  // namespace qf
