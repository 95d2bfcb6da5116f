#pragma once
// The byte grammar of a database's index files and its limits: what the reader decodes and
// the disc builder writes. Every index is two files in the database's directory; all numbers
// are little-endian, u16 and u32 unsigned.
//
// Dictionary (<kind>.idx), in blocks of 2048 bytes (block b at offset b * 2048):
//     header    := first_block:u16 last_block:u16 letter_block:u16{26}
//                  key_count:u16 key_width:u16 block_key{key_count}      (zero-padded to
//                  first_block * 2048)
//     block_key := the first key_width bytes of a block's first key, zero-padded
//                  (key_count x key_width <= 6100; entry i belongs to block first_block + i)
//     block     := entry* [0:u16]                   (or the entries run to the block's end)
//     entry     := head:u16 postings_offset:u32 suffix
//     head      := shared << 12 | documents         (shared 0-15, documents 0-4095)
//     suffix    := the key after its first `shared` bytes; the last byte has bit 7 set
// The header is block 0 and may run on into the blocks before first_block; only blocks
// first_block..last_block hold keys. letter_block[c] is the block holding the first key that
// does not sort before the letter 'a' + c (last_block when there is none). Keys are 1 to 30
// bytes below 128, ascending as unsigned bytes, a prefix sorting before the keys it begins.
// `shared` counts the bytes a key has in common with the key before it in the same block
// (always less than the key's length); a block's first key shares nothing, so every block
// decodes alone. A key of 0 documents has no postings; the builder writes none such.
//
// Postings (<kind>.mas): at a key's postings_offset, `documents` records in ascending
// document order, each 4 + 2 * count bytes:
//     posting   := document:u16 count:u16 position:u16{count}   (positions ascending)
//
// <kind> is words, authors, subjects or titles: the four indexes, by IndexKind.
//
// The reader holds two neighbouring blocks decoded and the block-key table in memory, which
// bounds what a block may hold: at most 400 entries, at most 8000 bytes of full keys in two
// neighbouring blocks.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "format/disc_layout.h"
#include "format/little_endian.h"

namespace qf {

// The files of the four indexes: <name>.idx (the dictionary) and <name>.mas (the postings).
inline constexpr std::array<std::string_view, 4> INDEX_NAMES = {"words", "authors", "subjects", "titles"};
inline constexpr std::string_view DICTIONARY_EXTENSION = ".idx";
inline constexpr std::string_view POSTINGS_EXTENSION = ".mas";

inline constexpr int INDEX_HEADER_FIXED_BYTES = 60;  // the fields before the block-key table
inline constexpr int INDEX_LETTER_BLOCKS_AT = 4;
inline constexpr int INDEX_KEY_COUNT_AT = 56;
inline constexpr int INDEX_KEY_WIDTH_AT = 58;
inline constexpr int BLOCK_KEY_TABLE_LIMIT = 6100;  // bytes of the block-key table
inline constexpr int INDEX_ENTRY_FIXED_BYTES = 6;  // head and postings_offset
inline constexpr int INDEX_BLOCK_END_BYTES = 2;    // the u16 0 that ends a block
inline constexpr int INDEX_MAX_SHARED = 15;
inline constexpr int INDEX_MAX_KEY_DOCUMENTS = 4095;  // the 12 bits of a head's documents
inline constexpr int INDEX_MAX_POSITIONS = 65536;     // 16-bit word positions
inline constexpr int INDEX_MAX_BLOCK_ENTRIES = 400;
inline constexpr int INDEX_MAX_PAIR_KEY_BYTES = 8000;  // full keys of two neighbouring blocks
inline constexpr std::uint8_t KEY_END_BIT = 0x80;
inline constexpr int POSTING_HEAD_BYTES = 4;  // document and count

inline constexpr unsigned entry_head(unsigned shared, unsigned documents) { return shared << 12 | documents; }
inline constexpr int head_shared(std::uint16_t head) { return head >> 12; }
inline constexpr int head_documents(std::uint16_t head) { return head & 0x0FFF; }

// The header's fields before its block-key table, as they stand in the file.
struct IndexHead {
  int first_block = 0;
  int last_block = 0;
  std::array<int, 26> letter_blocks{};
  int key_count = 0;
  int key_width = 0;
};
// The fields of the header's first 60 bytes.
inline IndexHead decode_index_head(const std::uint8_t* bytes) {
  IndexHead h;
  h.first_block = le16(bytes);
  h.last_block = le16(bytes + 2);
  for (std::size_t i = 0; i < h.letter_blocks.size(); ++i)
    h.letter_blocks[i] = le16(bytes + INDEX_LETTER_BLOCKS_AT + 2 * i);
  h.key_count = le16(bytes + INDEX_KEY_COUNT_AT);
  h.key_width = le16(bytes + INDEX_KEY_WIDTH_AT);
  return h;
}
inline void append_index_head(std::vector<std::uint8_t>& out, const IndexHead& h) {
  append_le16(out, static_cast<unsigned>(h.first_block));
  append_le16(out, static_cast<unsigned>(h.last_block));
  for (const int block : h.letter_blocks) append_le16(out, static_cast<unsigned>(block));
  append_le16(out, static_cast<unsigned>(h.key_count));
  append_le16(out, static_cast<unsigned>(h.key_width));
}

}  // namespace qf
