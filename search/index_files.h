#pragma once
// The index files of a database and the lookup of keys in them. The byte layout of the
// dictionary (.idx) and postings (.mas) files is described at the top of index_files.cpp.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "disc/disc_layout.h"
#include "search/search_types.h"

namespace qf {

namespace platform {
class Dos;
}

enum IndexKind : int { INDEX_WORDS = 0, INDEX_AUTHORS = 1, INDEX_SUBJECTS = 2, INDEX_TITLES = 3 };

inline constexpr int BLOCK_KEY_TABLE_LIMIT = 6100;
// A block entry takes at least 7 bytes (head, offset, one suffix byte) and decodes to at most
// 30 bytes of key, so these hold any two blocks, however they were cut.
inline constexpr int WINDOW_ENTRIES = 2 * (DICTIONARY_BLOCK_SIZE / 7 + 1);
inline constexpr int WINDOW_TEXT_BYTES = WINDOW_ENTRIES * MAX_KEY_LENGTH;

// Reads a postings file through a DOS handle with a buffer of its own, so that the many short
// reads of a postings walk cost no system call each. A read past the end gives zeros.
class PostingsStream {
 public:
  explicit PostingsStream(std::size_t buffer_size = 32768) : buffer_(buffer_size), buffer_size_(buffer_size) {}
  void attach(platform::Dos* dos, int handle) {
    dos_ = dos;
    handle_ = handle;
    buffer_start_ = buffer_end_ = 0;
    read_size_ = FIRST_READ;
  }
  int handle() const { return handle_; }
  bool is_open() const { return handle_ >= 0; }
  // Reads count bytes at offset; returns the number that the file held.
  std::size_t read_at(std::uint32_t offset, void* out, std::size_t count);
  // The little-endian number at offset (0 past the end). Offsets come from the disc and may
  // be anything, so the bounds are checked in 64 bits, where offset + 2 cannot wrap.
  std::uint16_t u16_at(std::uint32_t offset) {
    if (offset >= buffer_start_ && std::uint64_t{offset} + 2 <= buffer_end_) {
      const std::uint8_t* b = buffer_.data() + (offset - buffer_start_);
      return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    }
    return u16_slow(offset);
  }

 private:
  bool fill(std::uint32_t offset, std::size_t need);
  std::uint16_t u16_slow(std::uint32_t offset);
  platform::Dos* dos_ = nullptr;
  int handle_ = -1;
  static constexpr std::size_t FIRST_READ = 512;
  std::vector<std::uint8_t> buffer_;
  std::size_t buffer_size_;
  std::size_t read_size_ = FIRST_READ;
  std::uint64_t buffer_start_ = 0, buffer_end_ = 0;
};

// Where each document's posting of a key begins, as postings_to_docset passes it.
struct PostingPlace {
  std::uint16_t document;
  std::uint32_t offset;
};

struct IndexHeader {
  int first_block = 0;
  int last_block = 0;
  std::array<int, 26> letter_blocks{};
  int key_count = 0;
  int key_width = 0;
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

// Dictionary blocks read lately, as read from the file: a lookup that comes back to a block
// (the words of one query, a scan that starts again) reads it from memory.
inline constexpr int BLOCK_CACHE_SIZE = 16;
struct CachedBlock {
  int number = 0;  // 0: empty
  unsigned last_use = 0;
  std::array<std::uint8_t, DICTIONARY_BLOCK_SIZE> bytes{};
};

struct IndexState {
  platform::Dos* dos = nullptr;
  PostingsStream postings_a;
  PostingsStream postings_b;
  // The phrase check reads each word's list through the first handle with a buffer of its
  // own, so that the lists, read batch by batch in turn, do not push each other out.
  std::array<PostingsStream, MAX_LINE_WORDS> word_streams;
  // Where the postings of each word of the line being evaluated begin, document by document.
  std::array<std::vector<PostingPlace>, MAX_LINE_WORDS> word_places;
  int dictionary = -1;
  IndexHeader header;
  KeyWindow window;
  std::array<CachedBlock, BLOCK_CACHE_SIZE> block_cache{};
  unsigned block_uses = 0;
};

// "\CODE\words.idx" and so on for the index of a kind in the database's directory.
std::string dictionary_path(std::string_view database_code, int kind);
std::string postings_path(std::string_view database_code, int kind);

void reset_index(IndexState& ix);
// 0, or -1 when either file cannot be opened (the screens then tell the user so).
int open_index(IndexState& ix, platform::Dos& dos, std::string_view postings, std::string_view dictionary);
void close_index(IndexState& ix);

int estimate_block(const IndexState& ix, std::string_view name);
int load_block(IndexState& ix, int block);
int find_key(IndexState& ix, std::string_view name);
// Puts the cursor on the first key of the index that is not below the name, loading blocks as
// far as needed in either direction: 0 then; 1 when every key sorts below the name (the cursor
// is on the last key); -1 for an empty or over-long name or an unreadable index.
int locate_key(IndexState& ix, std::string_view name);
// The key under the cursor (without its end mark): 1, or -1 when there is no entry there.
int read_entry(const IndexState& ix, std::string& key, int& documents, std::uint32_t& postings_offset);
int move_cursor(IndexState& ix, int n, bool page);
void postings_to_docset(IndexState& ix, std::uint32_t offset, int documents, DocSet& set);
// postings_to_docset that also notes where each posting begins (for the phrase check).
void postings_to_docset(IndexState& ix, std::uint32_t offset, int documents, DocSet& set,
                        std::vector<PostingPlace>& places);

// Helpers over the window for the browser and the wildcard scan.
std::string window_key(const IndexState& ix, int entry);  // empty when outside the window
bool window_at_end_of_index(const IndexState& ix);      // the window holds last_block
// Where the cursor stands in the index (block and entry), to tell whether a move moved.
long cursor_position(const IndexState& ix);

}  // namespace qf
