#pragma once
// Numbers on the disc and in the program's own files are little-endian: u16 and u32 read from
// and written to bytes here, whatever the host's byte order.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qf {

inline std::uint16_t le16(const std::uint8_t* b) { return static_cast<std::uint16_t>(b[0] | b[1] << 8); }
inline std::uint32_t le32(const std::uint8_t* b) {
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}
inline std::uint16_t le16(const char* b) { return le16(reinterpret_cast<const std::uint8_t*>(b)); }
inline std::uint32_t le32(const char* b) { return le32(reinterpret_cast<const std::uint8_t*>(b)); }

// Eight bytes at once (a 64-bit number, or the word-wide scans of dictionary keys): one load
// or store on a little-endian host, the bytes turned round on another.
inline std::uint64_t le64(const std::uint8_t* b) {
  std::uint64_t v;
  std::memcpy(&v, b, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}
inline void put_le64(std::uint8_t* b, std::uint64_t value) {
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
  std::memcpy(b, &value, 8);
}

inline void put_le16(std::uint8_t* b, unsigned value) {
  b[0] = static_cast<std::uint8_t>(value & 0xFF);
  b[1] = static_cast<std::uint8_t>(value >> 8 & 0xFF);
}
inline void put_le32(std::uint8_t* b, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
inline void append_le16(std::vector<std::uint8_t>& out, unsigned value) {
  out.resize(out.size() + 2);
  put_le16(out.data() + out.size() - 2, value);
}

}  // namespace qf
