/*
 * Names the ports, register indexes and key values used to program the VGA and its extended
 * variants, and gives the two helpers that reach indexed registers. A caller passes the index
 * port, and the helper finds the data port one above it. Both helpers leave the index port
 * pointing at the register they used, so code that needs the earlier index must save it and put it
 * back.
 */
#pragma once
// The VGA's indexed registers as the figure code reaches them: an index port and the data port
// after it.
#include <cstdint>

#include "format/little_endian.h"
#include "platform/display_adapter.h"

namespace qf {

inline constexpr std::uint16_t SEQUENCER_PORT = 0x3C4;
inline constexpr std::uint16_t GRAPHICS_PORT = 0x3CE;
inline constexpr std::uint16_t CRT_PORT = 0x3D4;
// The misc output is written at one address and read at another, so changing one bit means reading
// 3CCh and writing the result to 3C2h.
inline constexpr std::uint16_t MISC_OUTPUT_WRITE = 0x3C2;
inline constexpr std::uint16_t MISC_OUTPUT_READ = 0x3CC;
inline constexpr std::uint8_t MISC_PAGE_BIT = 0x20;  // the odd/even page of the misc output

// Registers of the standard VGA the figure code writes.
inline constexpr std::uint8_t SEQ_RESET = 0x00, SEQ_MAP_MASK = 0x02, SEQ_MEMORY_MODE = 0x04;
inline constexpr std::uint8_t GC_MODE = 0x05, GC_MISC = 0x06, GC_BIT_MASK = 0x08;
inline constexpr std::uint8_t CRT_VERTICAL_RETRACE_END = 0x11;

// The cards' own registers: the ones detection and the bank routines reach.
inline constexpr std::uint16_t TSENG_SEGMENT_SELECT = 0x3CD;
inline constexpr std::uint16_t TSENG4_HERCULES_COMPAT = 0x3BF, TSENG4_MODE_CONTROL = 0x3D8;
inline constexpr std::uint8_t TSENG4_KEY_COMPAT = 0x03, TSENG4_KEY_MODE = 0xA0;
inline constexpr std::uint8_t TSENG4_CRT_TEST = 0x33;
// The lock register must hold the unlock value before the bank register is written; bank_paradise
// locks it again afterwards.
inline constexpr std::uint8_t PARADISE_GC_LOCK = 0x0F, PARADISE_GC_BANK = 0x09;
inline constexpr std::uint8_t PARADISE_UNLOCK = 0x05, PARADISE_RELOCK = 0x00;
inline constexpr std::uint8_t TRIDENT_SEQ_VERSION = 0x0B, TRIDENT_SEQ_MODE_CONTROL_1 = 0x0E;
inline constexpr std::uint8_t TRIDENT_CRT_MEMORY = 0x1F;
inline constexpr std::uint8_t GENOA_SEQ_BANK = 0x06;
inline constexpr std::uint8_t AHEAD_GC_ENABLE = 0x0F, AHEAD_GC_BANK = 0x0D, AHEAD_ENABLE = 0x20;
inline constexpr std::uint16_t OAK_INDEX_PORT = 0x3DE;
inline constexpr std::uint8_t OAK_BANK = 0x11;
inline constexpr std::uint8_t VIDEO7_SEQ_EXTENSIONS = 0x06, VIDEO7_EXTENSIONS_ON = 0xEA;
inline constexpr std::uint8_t VIDEO7_SEQ_BANK_BIT = 0xF9, VIDEO7_SEQ_BANK_HIGH = 0xF6;
inline constexpr std::uint16_t ATI_INDEX_PORT = 0x1CE;
inline constexpr std::uint8_t ATI_BANK = 0xB2;
inline constexpr std::uint16_t CHIPSTECH_SETUP = 0x46E8, CHIPSTECH_ENABLE = 0x103, CHIPSTECH_INDEX_PORT = 0x3D6;
inline constexpr std::uint8_t CHIPSTECH_SETUP_MODE = 0x1E, CHIPSTECH_EXTENSIONS_ON = 0x80, CHIPSTECH_SETUP_DONE = 0x0E;
inline constexpr std::uint8_t CHIPSTECH_BANK = 0x10;
inline constexpr std::uint8_t EVEREX_SEQ_CONTROL = 0x08;

// Some cards react to the read itself, so a call whose result is dropped can still matter, as in
// bank_zymos.
inline std::uint8_t read_indexed(platform::DisplayAdapter& a, std::uint16_t port, std::uint8_t index) {
  a.out(port, index);
  return a.in(static_cast<std::uint16_t>(port + 1));
}

// The index must go out first, since the data port acts on whichever register was selected last.
inline void write_indexed(platform::DisplayAdapter& a, std::uint16_t port, std::uint8_t index, std::uint8_t value) {
  a.out(port, index);
  a.out(static_cast<std::uint16_t>(port + 1), value);
}

}  // namespace qf
