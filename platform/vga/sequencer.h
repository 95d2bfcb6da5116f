#pragma once
// The VGA sequencer (ports 3C4h and 3C5h): which of the four planes a write of the processor
// reaches, and whether memory is addressed as planes or "chained", a byte a pixel.
#include <cstdint>

#include "platform/vga/indexed_unit.h"

namespace qf::platform {

class Sequencer : public IndexedUnit {
 public:
  static constexpr std::uint16_t INDEX_PORT = 0x3C4, DATA_PORT = 0x3C5;

  // The standard registers.
  static constexpr std::uint8_t RESET = 0x00, CLOCKING_MODE = 0x01, MAP_MASK = 0x02, CHARACTER_MAP = 0x03,
                                MEMORY_MODE = 0x04;
  static constexpr std::uint8_t LAST_STANDARD = MEMORY_MODE;
  // Memory mode: a byte of the window is a pixel, its plane the low two bits of its address.
  static constexpr std::uint8_t CHAIN_4 = 0x08;

  static constexpr bool is_standard(std::uint8_t index) { return index <= LAST_STANDARD; }
  // Whether a write of the processor reaches plane `plane` (0-3).
  bool writes_plane(unsigned plane) const { return (static_cast<unsigned>(reg(MAP_MASK)) >> plane) & 1u; }
  bool chain_4() const { return (reg(MEMORY_MODE) & CHAIN_4) != 0; }
};

}  // namespace qf::platform
