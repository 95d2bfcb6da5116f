#include "format/cd_sector.h"

#include <cstring>

namespace qf {

namespace {

struct SectorTables {
  std::array<std::uint8_t, 256> times2{};  // x * 2 in GF(2^8)
  std::array<std::uint8_t, 256> div3{};    // x / 3: the y with y * 3 = x
  std::array<std::uint32_t, 256> edc{};
};

constexpr SectorTables make_tables() {
  SectorTables t;
  for (std::uint32_t i = 0; i < 256; ++i) {
    const std::uint32_t j = (i << 1) ^ ((i & 0x80) ? 0x11D : 0);
    t.times2[i] = static_cast<std::uint8_t>(j);
    t.div3[i ^ j] = static_cast<std::uint8_t>(i);
    std::uint32_t e = i;
    for (int k = 0; k < 8; ++k) e = (e >> 1) ^ ((e & 1) ? 0xD8018001u : 0);
    t.edc[i] = e;
  }
  return t;
}

constexpr SectorTables TABLES = make_tables();

// The parity of one code: `major_count` words of `minor_count` bytes each, the bytes of word
// `major` taken `minor_inc` apart (wrapping round the area) from its start; the two parity
// bytes of each word go `major_count` apart.
void parity(const std::uint8_t* src, std::size_t major_count, std::size_t minor_count, std::size_t major_mult,
            std::size_t minor_inc, std::uint8_t* dest) {
  const std::size_t size = major_count * minor_count;
  for (std::size_t major = 0; major < major_count; ++major) {
    std::size_t index = (major >> 1) * major_mult + (major & 1);
    std::uint8_t a = 0, b = 0;
    for (std::size_t minor = 0; minor < minor_count; ++minor) {
      const std::uint8_t byte = src[index];
      index += minor_inc;
      if (index >= size) index -= size;
      a ^= byte;
      b ^= byte;
      a = TABLES.times2[a];
    }
    a = TABLES.div3[TABLES.times2[a] ^ b];
    dest[major] = a;
    dest[major + major_count] = a ^ b;
  }
}

}  // namespace

std::uint32_t cd_edc(const std::uint8_t* bytes, std::size_t count) {
  std::uint32_t e = 0;
  for (std::size_t i = 0; i < count; ++i) e = (e >> 8) ^ TABLES.edc[(e ^ bytes[i]) & 0xFF];
  return e;
}

void put_cd_parity(std::uint8_t* sector) {
  std::array<std::uint8_t, 4> header{};
  const bool mode2 = sector[CD_MODE] == 2;
  if (mode2) {
    std::memcpy(header.data(), sector + CD_HEADER, header.size());
    std::memset(sector + CD_HEADER, 0, header.size());
  }
  parity(sector + CD_HEADER, 86, 24, 2, 86, sector + CD_P_PARITY);
  parity(sector + CD_HEADER, 52, 43, 86, 88, sector + CD_Q_PARITY);
  if (mode2) std::memcpy(sector + CD_HEADER, header.data(), header.size());
}

}  // namespace qf
