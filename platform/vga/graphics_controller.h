#pragma once
// The VGA graphics controller (ports 3CEh and 3CFh): how a write of the processor to planar
// memory becomes the bytes of the four planes (the write modes, set/reset, the rotation, the
// logical function and the bit mask, against the latches), which plane a read returns, and
// whether the display is graphics or text.
#include <array>
#include <cstdint>

#include "platform/vga/indexed_unit.h"

namespace qf::platform {

class GraphicsController : public IndexedUnit {
 public:
  static constexpr std::uint16_t INDEX_PORT = 0x3CE, DATA_PORT = 0x3CF;

  // The standard registers.
  static constexpr std::uint8_t SET_RESET = 0x00, ENABLE_SET_RESET = 0x01, COLOUR_COMPARE = 0x02,
                                DATA_ROTATE = 0x03, READ_MAP_SELECT = 0x04, GRAPHICS_MODE = 0x05,
                                MISCELLANEOUS = 0x06, COLOUR_DONT_CARE = 0x07, BIT_MASK = 0x08;
  static constexpr std::uint8_t LAST_STANDARD = BIT_MASK;
  // Data rotate: the rotation count and the logical function.
  static constexpr std::uint8_t ROTATE_COUNT = 0x07, FUNCTION_SHIFT = 3, FUNCTION_BITS = 0x03;
  enum Function : std::uint8_t { REPLACE = 0, AND = 1, OR = 2, XOR = 3 };
  // Graphics mode: the write mode.
  static constexpr std::uint8_t WRITE_MODE = 0x03;
  // Read map select: the plane a read returns.
  static constexpr std::uint8_t READ_MAP = 0x03;
  // Miscellaneous: graphics, not text.
  static constexpr std::uint8_t GRAPHICS = 0x01;

  static constexpr bool is_standard(std::uint8_t index) { return index <= LAST_STANDARD; }
  bool graphics() const { return (reg(MISCELLANEOUS) & GRAPHICS) != 0; }

  // A write of `value` to the four plane bytes at `planes` (plane p at planes[p]), to the
  // planes that `map_mask` lets through.
  void write_planes(std::uint8_t* planes, std::uint8_t value, std::uint8_t map_mask) const;
  // A read of the four plane bytes at `planes`: they go into the latches, and the selected
  // plane's byte is returned.
  std::uint8_t read_planes(const std::uint8_t* planes);
  void clear_latches() { latches_.fill(0); }

 private:
  std::array<std::uint8_t, 4> latches_{};
};

}  // namespace qf::platform
