/*
 * Joins and splits CRT values whose high bits lie in the overflow register, and keeps protected
 * registers from changing.
 */
#include "platform/vga/crt_controller.h"

namespace qf::platform {

bool CrtController::held_by_protection(std::uint8_t index, std::uint8_t value) {
  if (index > LAST_PROTECTED || !(reg(VERTICAL_RETRACE_END) & PROTECT)) return false;
  if (index == OVERFLOW)
    reg(OVERFLOW) = static_cast<std::uint8_t>((reg(OVERFLOW) & ~OVERFLOW_LINE_COMPARE_8) | (value & OVERFLOW_LINE_COMPARE_8));
  return true;
}

int CrtController::displayed_scan_lines() const {
  const int overflow = reg(OVERFLOW);
  // For 480 lines the end register holds DFh and overflow bit 1 is set: 1DFh is 479, the last line
  // counted from 0, so one is added.
  return (reg(VERTICAL_DISPLAY_END) | ((overflow & OVERFLOW_DISPLAY_END_8) ? 1 : 0) << 8 |
          ((overflow & OVERFLOW_DISPLAY_END_9) ? 1 : 0) << 9) +
         1;
}

int CrtController::scan_lines_per_row() const {
  const int m = reg(MAXIMUM_SCAN_LINE);
  return ((m & SCAN_LINES) + 1) * ((m & DOUBLE_SCAN) ? 2 : 1);
}

void CrtController::set_vertical_display_end(int last_line) {
  // Stores straight into the registers, past the protection; bits of last_line above bit 9 are
  // dropped.
  reg(VERTICAL_DISPLAY_END) = static_cast<std::uint8_t>(last_line & 0xFF);
  reg(OVERFLOW) = static_cast<std::uint8_t>((reg(OVERFLOW) & ~(OVERFLOW_DISPLAY_END_8 | OVERFLOW_DISPLAY_END_9)) |
                                            ((last_line >> 8) & 1 ? OVERFLOW_DISPLAY_END_8 : 0) |
                                            ((last_line >> 9) & 1 ? OVERFLOW_DISPLAY_END_9 : 0));
}

}  // namespace qf::platform
