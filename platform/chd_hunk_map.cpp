/*
 * Turns a CHD's hunk map into one ChdHunk per hunk, from either the plain table of 4-byte numbers
 * or the packed bit stream. The packed map goes through a single BitReader in a fixed order: the
 * code lengths, the kinds of the hunks, then the fields of each hunk, so a step that takes one bit
 * too many or too few spoils what follows. The places of packed and stored hunks are not in that
 * stream but are added up from the lengths. Running out of bits and the map's CRC are checked only
 * at the end, and a failure gives a reason and no map.
 */
#include "platform/chd_hunk_map.h"

#include <span>

#include "platform/chd_hunks.h"

namespace qf::platform {

namespace {

constexpr std::uint32_t MAP_HEADER = 16;
constexpr int KIND_CODES = 16;
constexpr int LONGEST_CODE = 8;

// The kinds of hunk as the packed map codes them.
enum : std::uint8_t {
  CODEC_0 = 0,  // 0-3: the header's codecs
  // The reader tests `kind <= STORED` and the range PARENT_HERE to PARENT_NEXT, so the order of
  // these numbers matters too.
  STORED = 4,
  SELF = 5,
  PARENT = 6,
  // The two run codes occur only in the coded stream; the first pass puts the repeated kind in
  // their place.
  RUN_SHORT = 7,
  RUN_LONG = 8,
  SELF_LAST = 9,
  SELF_NEXT = 10,
  PARENT_HERE = 11,
  PARENT_LAST = 12,
  PARENT_NEXT = 13,
};

std::uint64_t be(const std::uint8_t* b, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | b[i];
  return v;
}

// The packed map's bits, from the top bit of each byte down. Bits past the end read as zeros
// and mark the map as cut short.
class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  // Takes five bytes, 40 bits, since up to 7 bits already used in the first byte and up to 32
  // wanted make 39. At position 10 with 4 bits asked, the window starts at byte 1 and is shifted
  // right by 40 - 2 - 4 = 34.
  std::uint32_t peek(int bits) const {
    if (bits == 0) return 0;
    std::uint64_t window = 0;
    const std::uint64_t at = position_ >> 3;
    for (std::uint64_t i = 0; i < 5; ++i) window = window << 8 | (at + i < bytes_.size() ? bytes_[at + i] : 0);
    return static_cast<std::uint32_t>(window >> (40 - (position_ & 7) - static_cast<unsigned>(bits)) &
                                      ((std::uint64_t{1} << bits) - 1));
  }
  void skip(int bits) { position_ += static_cast<std::uint64_t>(bits); }
  std::uint32_t read(int bits) {
    const std::uint32_t v = peek(bits);
    skip(bits);
    return v;
  }
  // Using the very last bit is no overrun, and peeking past the end does not count, only skipping.
  bool overran() const { return position_ > std::uint64_t{bytes_.size()} * 8; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::uint64_t position_ = 0;
};

// The Huffman code of the hunk kinds, looked up by the next LONGEST_CODE bits.
class KindCode {
 public:
  // Reads the code lengths and makes the canonical codes; false for lengths that make no code.
  bool read(BitReader& bits) {
    std::array<int, KIND_CODES> lengths{};
    for (int code = 0; code < KIND_CODES;) {
      int length = static_cast<int>(bits.read(4));
      int times = 1;
      // A 1 is an escape: the fields 1, 1 give a single length of 1, while 1, 0, 5 give eight
      // lengths of 0.
      if (length == 1) {
        length = static_cast<int>(bits.read(4));
        if (length != 1) times = static_cast<int>(bits.read(4)) + 3;
      }
      // A repeat past the sixteenth code would write outside `lengths`, so it is refused.
      if (times > KIND_CODES - code) return false;
      while (times-- > 0) lengths[static_cast<std::size_t>(code++)] = length;
    }
    // The first code of each length, the longest codes numbered from 0.
    std::array<std::uint32_t, LONGEST_CODE + 1> next{};
    std::array<std::uint32_t, 16> count{};
    for (int l : lengths) {
      if (l > LONGEST_CODE) return false;
      ++count[static_cast<std::size_t>(l)];
    }
    std::uint32_t start = 0;
    // Two codes of one length take up one prefix of the next shorter length. For lengths 1, 2, 2,
    // length 2 starts at 0 with a sum of 2, so length 1 starts at 1 and the codes are 1, 00 and
    // 01. An odd sum would leave half a prefix over.
    for (int l = LONGEST_CODE; l > 0; --l) {
      const std::uint32_t sum = start + count[static_cast<std::size_t>(l)];
      if (l != 1 && sum % 2 != 0) return false;
      next[static_cast<std::size_t>(l)] = start;
      start = sum / 2;
    }
    table_.fill({0, 0});
    for (int code = 0; code < KIND_CODES; ++code) {
      const int l = lengths[static_cast<std::size_t>(code)];
      if (l == 0) continue;
      const std::uint32_t value = next[static_cast<std::size_t>(l)]++;
      const int shift = LONGEST_CODE - l;
      // A code fills every slot that begins with it: 01 fills 64 to 127.
      const std::uint32_t first = value << shift, last = ((value + 1) << shift) - 1;
      // Too many codes run off the table: a third code of length 1 has value 2 and would end at
      // slot 383. Slots that no code fills keep length 0, which decode() refuses.
      if (last >= table_.size()) return false;
      for (std::uint32_t i = first; i <= last; ++i) table_[i] = {static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(l)};
    }
    return true;
  }
  // The next kind; nothing for bits that are no code.
  std::optional<std::uint8_t> decode(BitReader& bits) const {
    const Entry e = table_[bits.peek(LONGEST_CODE)];
    if (e.length == 0) return std::nullopt;
    bits.skip(e.length);
    return e.code;
  }

 private:
  struct Entry {
    std::uint8_t code;
    std::uint8_t length;
  };
  std::array<Entry, 1u << LONGEST_CODE> table_{};
};

// The CRC of the map's 12-byte entries, taken as each hunk is read.
std::uint16_t add_entry(std::uint16_t crc, std::uint8_t kind, std::uint32_t length, std::uint64_t offset,
                        std::uint16_t hunk_crc) {
  std::array<std::uint8_t, 12> e{};
  e[0] = kind;
  for (int i = 0; i < 3; ++i) e[1 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (16 - 8 * i));
  for (int i = 0; i < 6; ++i) e[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(offset >> (40 - 8 * i));
  e[10] = static_cast<std::uint8_t>(hunk_crc >> 8);
  e[11] = static_cast<std::uint8_t>(hunk_crc);
  return chd_crc16(e, crc);
}

std::optional<std::vector<ChdHunk>> read_uncompressed(ByteSource& file, const ChdMapShape& shape,
                                                      const std::string& name, std::string& error) {
  const std::uint64_t bytes = shape.hunks * 4;
  // The offset is compared first, so that the subtraction cannot wrap; the other range checks here
  // do the same.
  if (shape.offset > file.size() || bytes > file.size() - shape.offset) {
    error = name + ": its hunk map goes past the end of the file";
    return std::nullopt;
  }
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(bytes));
  if (!file.read(shape.offset, raw.size(), reinterpret_cast<char*>(raw.data()))) {
    error = name + ": its hunk map cannot be read";
    return std::nullopt;
  }
  std::vector<ChdHunk> hunks(static_cast<std::size_t>(shape.hunks));
  for (std::size_t h = 0; h < hunks.size(); ++h) {
    // The number counts whole hunks: 3 with hunks of 4096 bytes is file offset 12288. A 0 leaves
    // the entry as it was made, which is of kind `zeros`.
    const std::uint64_t at = be(raw.data() + 4 * h, 4) * shape.hunk_bytes;
    if (at == 0) continue;  // zeros
    if (at > file.size() || shape.hunk_bytes > file.size() - at) {
      error = name + ": hunk " + std::to_string(h) + " lies past the end of the file";
      return std::nullopt;
    }
    // This map carries no CRCs, so `checked` stays false.
    hunks[h] = {at, shape.hunk_bytes, 0, ChdHunk::Kind::stored, 0, false};
  }
  return hunks;
}

}  // namespace

std::string chd_parent_refusal(const std::string& name) {
  return name + " needs its parent CHD, which is not read: make it whole with chdman copy -i " + name +
         " -ip PARENT.chd -o WHOLE.chd";
}

std::optional<std::vector<ChdHunk>> read_chd_hunk_map(ByteSource& file, const ChdMapShape& shape,
                                                      const std::string& name, std::string& error) {
  if (!shape.compressed) return read_uncompressed(file, shape, name, error);
  const std::string damaged = name + ": its hunk map is damaged";
  std::array<std::uint8_t, MAP_HEADER> head{};
  if (shape.offset > file.size() || MAP_HEADER > file.size() - shape.offset ||
      !file.read(shape.offset, head.size(), reinterpret_cast<char*>(head.data()))) {
    error = name + ": its hunk map goes past the end of the file";
    return std::nullopt;
  }
  const std::uint64_t packed_bytes = be(head.data(), 4);
  std::uint64_t offset = be(head.data() + 4, 6);
  const auto map_crc = static_cast<std::uint16_t>(be(head.data() + 10, 2));
  const int length_bits = head[12], self_bits = head[13], parent_bits = head[14];
  if (packed_bytes > file.size() - shape.offset - MAP_HEADER) {
    error = name + ": its hunk map goes past the end of the file";
    return std::nullopt;
  }
  // A hunk takes at most 8 bits of kind and 40 more (a length and a CRC, or a hunk number),
  // the code's lengths at most 24 bytes.
  if (length_bits > 24 || self_bits > 32 || parent_bits > 32 || packed_bytes > shape.hunks * 6 + 24) {
    error = damaged;
    return std::nullopt;
  }
  // The size is held to the file and to the hunk count before memory is taken: at most 6024 bytes
  // for 1000 hunks.
  std::vector<std::uint8_t> packed(static_cast<std::size_t>(packed_bytes));
  if (!file.read(shape.offset + MAP_HEADER, packed.size(), reinterpret_cast<char*>(packed.data()))) {
    error = name + ": its hunk map cannot be read";
    return std::nullopt;
  }
  BitReader bits(packed);
  KindCode code;
  if (!code.read(bits)) {
    error = damaged;
    return std::nullopt;
  }

  // The kinds first, with their runs: a run gives the kind before to its own hunk and to the
  // number of hunks it counts after it.
  std::vector<std::uint8_t> kinds(static_cast<std::size_t>(shape.hunks));
  std::uint8_t last = CODEC_0;
  std::uint32_t again = 0;
  for (std::uint8_t& kind : kinds) {
    if (again > 0) {
      kind = last;
      --again;
      continue;
    }
    const std::optional<std::uint8_t> k = code.decode(bits);
    if (!k) {
      error = damaged;
      return std::nullopt;
    }
    if (*k == RUN_SHORT || *k == RUN_LONG) {
      // The counts use the same Huffman code as the kinds, but here the decoded value is a plain
      // number from 0 to 15.
      const std::optional<std::uint8_t> high = code.decode(bits);
      const std::optional<std::uint8_t> low = *k == RUN_LONG && high ? code.decode(bits) : std::optional<std::uint8_t>(0);
      if (!high || !low) {
        error = damaged;
        return std::nullopt;
      }
      // `again` leaves out this hunk, which takes the kind below. A short run with code 5 gives 7
      // more, 8 in all; a long one with codes 1 and 3 gives 18 + 16 + 3 = 37 more, 38 in all.
      again = *k == RUN_SHORT ? 2u + *high : 2u + 16u + (std::uint32_t{*high} << 4) + *low;
      kind = last;
    } else {
      kind = last = *k;
    }
  }

  // Then each hunk's place, length and check.
  std::vector<ChdHunk> hunks(kinds.size());
  std::uint16_t crc = 0xFFFF;
  // From 0, a SELF_LAST with no copy before it names hunk 0, and a SELF_NEXT names hunk 1.
  std::uint64_t last_self = 0;
  for (std::size_t h = 0; h < hunks.size(); ++h) {
    ChdHunk& hunk = hunks[h];
    std::uint8_t kind = kinds[h];
    std::uint64_t at = offset;
    std::uint32_t length = 0;
    std::uint16_t hunk_crc = 0;
    const std::string which = name + ": hunk " + std::to_string(h);
    if (kind <= STORED) {
      length = kind == STORED ? shape.hunk_bytes : bits.read(length_bits);
      hunk_crc = static_cast<std::uint16_t>(bits.read(16));
      if (kind != STORED && (!shape.codecs[kind] || length == 0 || length > shape.hunk_bytes)) {
        error = which + " in its hunk map is damaged";
        return std::nullopt;
      }
      if (at > file.size() || length > file.size() - at) {
        error = which + " lies past the end of the file";
        return std::nullopt;
      }
      // Copies do not move the offset. From a first offset of 124, lengths of 1000 and 800 put the
      // next packed or stored hunk at 1924.
      offset += length;
      hunk = {at, length, hunk_crc, kind == STORED ? ChdHunk::Kind::stored : ChdHunk::Kind::packed,
              static_cast<std::uint8_t>(kind == STORED ? 0 : kind), true};
    } else if (kind == SELF || kind == SELF_LAST || kind == SELF_NEXT) {
      if (kind == SELF) last_self = bits.read(self_bits);
      if (kind == SELF_NEXT) ++last_self;
      kind = SELF;
      at = last_self;
      // A copy is of an earlier hunk; what that hunk copies, this one copies too.
      if (at >= h) {
        error = which + " in its hunk map is damaged";
        return std::nullopt;
      }
      // If hunk 7 copies 3 and hunk 9 names 7, hunk 9 takes over 7's record and so points to 3.
      // One step is enough, as earlier copies were settled the same way. `at` stays 7, because the
      // map's CRC covers the number named.
      hunk = hunks[static_cast<std::size_t>(at)];
      if (hunk.kind != ChdHunk::Kind::copy) hunk = {at, 0, 0, ChdHunk::Kind::copy, 0, false};
    } else if (kind == PARENT || (kind >= PARENT_HERE && kind <= PARENT_NEXT)) {
      error = chd_parent_refusal(name);
      return std::nullopt;
    } else {
      // Kinds 14 and 15 end here; 7 and 8 were replaced in the first pass.
      error = damaged;
      return std::nullopt;
    }
    // A copy goes in with length and CRC 0.
    crc = add_entry(crc, kind, length, at, hunk_crc);
  }
  // Missing bits read as zeros and can decode to plausible hunks, so a map cut short shows only
  // here.
  if (bits.overran() || crc != map_crc) {
    error = damaged;
    return std::nullopt;
  }
  return hunks;
}

}  // namespace qf::platform
