// Raw data sectors as the disc builder writes them into BIN files.
#include <algorithm>

#include "format/cd_sector.h"
#include "format/clip_format.h"
#include "format/little_endian.h"

namespace qf {

void encode_data_sector(std::uint32_t sector, const std::uint8_t* data, bool mode2, std::uint8_t* out) {
  // The zero fill supplies the bytes not set below: the eight after the mode 1 EDC and the rest of
  // the mode 2 subheader.
  std::fill(out, out + CD_RAW_SECTOR, std::uint8_t{0});
  std::copy(CD_SYNC.begin(), CD_SYNC.end(), out);
  const std::uint32_t at = sector + CD_LEAD_IN_SECTORS;
  constexpr std::uint32_t PER_SECOND = CD_SECTORS_PER_SECOND;
  // One decimal digit per half byte, for values up to 99: 59 becomes 59h. Sector 0 gives at = 150,
  // hence 00:02:00.
  auto bcd = [](std::uint32_t v) { return static_cast<std::uint8_t>((v / 10) << 4 | (v % 10)); };
  out[CD_HEADER] = bcd(at / (60 * PER_SECOND));
  out[CD_HEADER + 1] = bcd(at / PER_SECOND % 60);
  out[CD_HEADER + 2] = bcd(at % PER_SECOND);
  out[CD_MODE] = mode2 ? 2 : 1;
  std::size_t edc_from = 0, edc_to = 2064;
  if (mode2) {
    // The subheader, twice: file 0, channel 0, submode "data", coding 0.
    out[18] = out[22] = 0x08;
    std::copy(data, data + CD_DATA_BLOCK, out + CD_MODE2_DATA_AT);
    edc_from = 16;
    edc_to = 2072;
  } else {
    std::copy(data, data + CD_DATA_BLOCK, out + CD_MODE1_DATA_AT);
  }
  // The EDC goes right behind the bytes it covers, and before the parity, which is computed over
  // it too.
  put_le32(out + edc_to, cd_edc(out + edc_from, edc_to - edc_from));
  put_cd_parity(out);
}

}  // namespace qf
