#pragma once
// The VGA CRT controller (ports 3D4h and 3D5h, or 3B4h and 3B5h on a monochrome display): the
// geometry of what the monitor shows (the characters a line, the lines displayed, the scan
// lines a row), where the display starts in memory and how far apart its lines lie.
#include <cstddef>
#include <cstdint>

#include "platform/vga/indexed_unit.h"

namespace qf::platform {

class CrtController : public IndexedUnit {
 public:
  static constexpr std::uint16_t INDEX_PORT = 0x3D4, DATA_PORT = 0x3D5;
  static constexpr std::uint16_t MONO_INDEX_PORT = 0x3B4, MONO_DATA_PORT = 0x3B5;

  // The standard registers that the card's code uses (0 to 18h exist).
  static constexpr std::uint8_t HORIZONTAL_DISPLAY_END = 0x01, OVERFLOW = 0x07, MAXIMUM_SCAN_LINE = 0x09,
                                START_ADDRESS_HIGH = 0x0C, START_ADDRESS_LOW = 0x0D, VERTICAL_RETRACE_END = 0x11,
                                VERTICAL_DISPLAY_END = 0x12, OFFSET = 0x13, LINE_COMPARE = 0x18;
  static constexpr std::uint8_t LAST_STANDARD = LINE_COMPARE;
  // Registers 0-7 take no writes while the vertical retrace end has this bit...
  static constexpr std::uint8_t PROTECT = 0x80;
  static constexpr std::uint8_t LAST_PROTECTED = OVERFLOW;
  // ... except the overflow's line compare bit 8.
  static constexpr std::uint8_t OVERFLOW_LINE_COMPARE_8 = 0x10;
  // The overflow's bits 8 and 9 of the vertical display end.
  static constexpr std::uint8_t OVERFLOW_DISPLAY_END_8 = 0x02, OVERFLOW_DISPLAY_END_9 = 0x40;
  // Maximum scan line: the scan lines of a row less one, scan doubling, and line compare bit 9.
  static constexpr std::uint8_t SCAN_LINES = 0x1F, DOUBLE_SCAN = 0x80, LINE_COMPARE_9 = 0x40;
  // The offset register counts the distance from a line to the next in words of a plane, and
  // in a 256-colour mode in units of eight bytes of memory.
  static constexpr int PLANAR_OFFSET_UNIT = 2, CHAINED_OFFSET_UNIT = 8;

  static constexpr bool is_standard(std::uint8_t index) { return index <= LAST_STANDARD; }

  // A write to a register that the protection holds: true when it was held (all of it, or all
  // but the overflow's line compare bit); false when the write is the register's.
  bool held_by_protection(std::uint8_t index, std::uint8_t value);

  // The character clocks of a displayed line.
  int characters() const { return reg(HORIZONTAL_DISPLAY_END) + 1; }
  // The scan lines displayed, and the scan lines of a row (the line counter's divisor).
  int displayed_scan_lines() const;
  int scan_lines_per_row() const;
  std::uint32_t start_address() const {
    return static_cast<std::uint32_t>(reg(START_ADDRESS_HIGH) << 8 | reg(START_ADDRESS_LOW));
  }
  // The distance from one line to the next: the offset register in units of `unit` bytes.
  std::size_t line_offset(int unit) const { return static_cast<std::size_t>(reg(OFFSET)) * static_cast<std::size_t>(unit); }

  // The last displayed scan line, with its bits 8 and 9 in the overflow register.
  void set_vertical_display_end(int last_line);
};

}  // namespace qf::platform
