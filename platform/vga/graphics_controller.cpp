/*
 * Computes the four plane bytes of one planar write from the graphics registers and the latches,
 * and fills those latches on a planar read. A write merges with the latches, not with current
 * memory, so a program that changes some pixels of a byte must read that address first.
 */
#include "platform/vga/graphics_controller.h"

namespace qf::platform {

namespace {

std::uint8_t rotate_right(std::uint8_t v, int n) {
  return static_cast<std::uint8_t>(((v >> n) | (v << (8 - n))) & 0xFF);
}

std::uint8_t all_or_none(bool bit) { return bit ? 0xFF : 0x00; }

}  // namespace

void GraphicsController::write_planes(std::uint8_t* planes, std::uint8_t value, std::uint8_t map_mask) const {
  const int write_mode = reg(GRAPHICS_MODE) & WRITE_MODE;
  const int rotate = reg(DATA_ROTATE) & ROTATE_COUNT;
  const int function = (reg(DATA_ROTATE) >> FUNCTION_SHIFT) & FUNCTION_BITS;
  const std::uint8_t set_reset = reg(SET_RESET), enable_set_reset = reg(ENABLE_SET_RESET);
  std::uint8_t mask = reg(BIT_MASK);
  const std::uint8_t rotated = rotate_right(value, rotate);
  // Here the processor's byte narrows the mask, and set/reset gives the colour.
  if (write_mode == 3) mask = static_cast<std::uint8_t>(mask & rotated);
  for (int p = 0; p < 4; ++p) {
    if (!(map_mask & (1 << p))) continue;
    const std::uint8_t latch = latches_[static_cast<std::size_t>(p)];
    std::uint8_t d;
    if (write_mode == 1) {
      d = latch;  // the latches as they were read
    } else {
      // Write mode 2 takes the value as a colour: 05h fills planes 0 and 2 with ones.
      if (write_mode == 0) d = (enable_set_reset & (1 << p)) ? all_or_none(set_reset & (1 << p)) : rotated;
      else if (write_mode == 2) d = all_or_none(value & (1 << p));
      else d = all_or_none(set_reset & (1 << p));
      switch (function) {
        case AND: d = d & latch; break;
        case OR: d = d | latch; break;
        case XOR: d = d ^ latch; break;
        default: break;
      }
      // With mask F0h, d FFh and latch 3Ch the byte becomes FCh.
      d = static_cast<std::uint8_t>((d & mask) | (latch & ~mask));
    }
    planes[p] = d;
  }
}

std::uint8_t GraphicsController::read_planes(const std::uint8_t* planes) {
  for (std::size_t p = 0; p < 4; ++p) latches_[p] = planes[p];
  return latches_[reg(READ_MAP_SELECT) & READ_MAP];
}

}  // namespace qf::platform
