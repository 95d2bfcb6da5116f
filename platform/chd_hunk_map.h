#pragma once
// The hunk map of a CHD (version 5): where each hunk of the expanded image lies in the file and
// how it is packed. Numbers are big-endian; bits are read from the top bit of each byte down.
//
// Uncompressed map (no codec in the header), at the map offset: per hunk a 4-byte number N,
// the hunk's bytes at N * hunk bytes in the file; N = 0 for a hunk of zeros.
//
// Compressed map, at the map offset:
//   +0   4  length of the packed map (the bits after this header)
//   +4   6  file offset of the first packed hunk
//   +10  2  CRC-16 of the map as 12-byte entries (below)
//   +12  1  bits of a packed hunk's length
//   +13  1  bits of a hunk number (copies of an earlier hunk)
//   +14  1  bits of a parent unit number
//   +15  1  0
//   +16     the packed map:
//     the Huffman code of the hunk kinds: 16 code lengths of 4 bits each, where a length 1 is
//       followed by a second 4 bits: 1 again for a length 1, else that length repeated
//       (next 4 bits) + 3 times; codes canonical, the longest numbered from 0, at most 8 bits
//     the kind of each hunk, Huffman-coded: 0-3 packed by the header's codec of that number,
//       4 stored as it is, 5 a copy of the hunk whose number follows, 6 from the parent at a
//       unit given, 7 the kind before again 2 + (next code) times, 8 the same 2 + 16 +
//       16 * (next code) + (the code after) times, 9 a copy of the hunk last copied,
//       10 of the one after it, 11 from the parent at this hunk's own place, 12 from the
//       parent at the unit last used, 13 at the hunk after it
//     then per hunk by its kind: 0-3 its length (length bits) and CRC-16 (16 bits); 4 its
//       CRC-16; 5 the hunk number (hunk-number bits); 6 the unit (parent bits)
//   The packed hunks lie one after another from the first offset, in hunk order.
//   The map as 12-byte entries, over which the CRC is taken: kind (9 and 10 as 5, 11 to 13
//   as 6), length (3 bytes), offset (6: in the file; the hunk number for a copy; the unit for
//   the parent), CRC-16 (2).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/byte_source.h"

namespace qf::platform {

struct ChdHunk {
  enum class Kind : std::uint8_t { packed, stored, copy, zeros };
  std::uint64_t offset = 0;  // in the file; for a copy, the number of the hunk it copies
  std::uint32_t length = 0;  // bytes in the file
  std::uint16_t crc = 0;     // of the expanded hunk, when `checked`
  Kind kind = Kind::zeros;
  std::uint8_t codec = 0;  // packed: which of the header's four codecs
  bool checked = false;
};

struct ChdMapShape {
  std::uint64_t offset = 0;      // of the map in the file
  std::uint64_t hunks = 0;       // hunks of the expanded image
  std::uint32_t hunk_bytes = 0;  // bytes of each
  std::uint32_t unit_bytes = 0;
  bool compressed = false;  // a codec is named in the header
  std::array<bool, 4> codecs{};  // which of the four codec numbers the header names
};

// The map of `file`, every hunk checked to lie in the file and every copy to be of an earlier
// hunk that is itself no copy; nothing, with the reason, for a damaged map or one with hunks
// from a parent. `name` is what the messages call the file.
std::optional<std::vector<ChdHunk>> read_chd_hunk_map(ByteSource& file, const ChdMapShape& shape,
                                                      const std::string& name, std::string& error);

// The refusal of a CHD that needs its parent, with what to do about it.
std::string chd_parent_refusal(const std::string& name);

}  // namespace qf::platform
