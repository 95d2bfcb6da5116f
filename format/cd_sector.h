#pragma once
// A raw CD-ROM data sector, 2352 bytes as a drive reads it, which the disc builder writes into
// BIN files and the CHD reader rebuilds where a CHD left its sync and parity out:
//
//   mode 1:         sync (12 bytes: 00, ten FFh, 00), header (minute, second and frame of
//                   the disc in BCD, then the mode byte), the 2048 bytes of user data, EDC
//                   (4 bytes, little-endian) over bytes 0-2063, 8 zero bytes, P parity (172
//                   bytes at 2076), Q parity (104 bytes at 2248)
//   mode 2 form 1:  sync, header, subheader (8 bytes: file, channel, submode and coding,
//                   twice), the 2048 bytes, EDC over bytes 16-2071, P and Q parity computed
//                   with the header taken as zero
//
// P and Q are the two Reed-Solomon product codes over GF(2^8) (polynomial 11Dh) of the
// standard: P over the 2064 bytes from the header on as 86 columns of 24 bytes, Q over those
// bytes and P as 52 diagonals of 43 bytes.
#include <array>
#include <cstddef>
#include <cstdint>

namespace qf {

inline constexpr std::size_t CD_RAW_SECTOR = 2352;
inline constexpr std::array<std::uint8_t, 12> CD_SYNC{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
inline constexpr std::size_t CD_HEADER = 12;      // the header, after the sync
inline constexpr std::size_t CD_MODE = 15;        // its mode byte
inline constexpr std::size_t CD_P_PARITY = 2076;  // 172 bytes
inline constexpr std::size_t CD_Q_PARITY = 2248;  // 104 bytes

// The EDC (error detection code: a CRC, polynomial 8001801Bh reflected) of `count` bytes.
std::uint32_t cd_edc(const std::uint8_t* bytes, std::size_t count);

// Writes a sector's P and then its Q parity from its bytes 12-2075, the header taken as zero
// when the mode byte (at 15) is 2.
void put_cd_parity(std::uint8_t* sector);

inline constexpr std::size_t CD_DATA_BLOCK = 2048;      // the user data of a sector
inline constexpr std::size_t CD_MODE1_DATA_AT = 16;     // after the sync and header
inline constexpr std::size_t CD_MODE2_DATA_AT = 24;     // after the subheader too
// The raw sector of a data track that holds sector `sector` of the disc (sector 0 at 00:02:00,
// whose header says so in BCD) with its 2048 bytes of user data: mode 1, or mode 2 form 1 with
// the subheader of a data sector (file 0, channel 0, submode 08h, coding 0).
void encode_data_sector(std::uint32_t sector, const std::uint8_t* data, bool mode2, std::uint8_t* out);

}  // namespace qf
