#pragma once
// The VGA attribute controller (port 3C0h, read back at 3C1h): one port for the index and the
// data in turn (a flip-flop that a read of the input status register sets back to the index),
// the 16-entry palette that turns a planar pixel into a DAC index, and the mode control that
// makes a mode one of 256 colours.
#include <array>
#include <cstdint>
#include <span>

namespace qf::platform {

class AttributeController {
 public:
  static constexpr std::uint16_t PORT = 0x3C0, READ_PORT = 0x3C1;
  static constexpr std::size_t REGISTERS = 0x15;

  // The registers: the palette's 16 entries, then these.
  static constexpr std::uint8_t PALETTE_ENTRIES = 0x10;
  static constexpr std::uint8_t MODE_CONTROL = 0x10, OVERSCAN = 0x11, COLOUR_PLANE_ENABLE = 0x12,
                                HORIZONTAL_PANNING = 0x13, COLOUR_SELECT = 0x14;
  // The index written at the port (its palette address source bit is not kept).
  static constexpr std::uint8_t INDEX_BITS = 0x1F;
  // A palette entry: a DAC index of 6 bits.
  static constexpr std::uint8_t PALETTE_BITS = 0x3F;
  // Mode control: 256 colours (a byte a pixel), and bits 5-4 of the DAC index from the colour
  // select instead of the palette.
  static constexpr std::uint8_t COLOUR_256 = 0x40, SELECT_BITS_5_4 = 0x80;
  // Colour plane enable: the four planes.
  static constexpr std::uint8_t PLANES = 0x0F;
  // Colour select: bits 5-4 (used with SELECT_BITS_5_4) and bits 7-6 of the DAC index.
  static constexpr std::uint8_t SELECT_5_4 = 0x03, SELECT_7_6 = 0x0C;

  // A byte written at the port: the index, or the data of the register it names.
  void write(std::uint8_t value);
  std::uint8_t index() const { return index_; }
  // The register the index names (FFh for an index past the registers).
  std::uint8_t read() const { return index_ < regs_.size() ? regs_[index_] : 0xFF; }
  // What a read of the input status register does: the next write is an index.
  void reset_flip_flop() { data_next_ = false; }
  // The power-on state: every register 0, the next write an index.
  void clear();
  void load(const std::array<std::uint8_t, REGISTERS>& values) { regs_ = values; }
  // The video BIOS's palette call: the 16 entries, and the overscan colour after them.
  void set_palette(std::span<const std::uint8_t> entries);

  bool colour_256() const { return (regs_[MODE_CONTROL] & COLOUR_256) != 0; }
  std::uint8_t plane_enable() const { return regs_[COLOUR_PLANE_ENABLE] & PLANES; }
  // The DAC index of a planar pixel's colour (0-15, the enabled planes' bits).
  std::uint8_t dac_index(unsigned colour) const {
    unsigned index = regs_[colour] & PALETTE_BITS;
    const unsigned select = regs_[COLOUR_SELECT];
    if (regs_[MODE_CONTROL] & SELECT_BITS_5_4) index = (index & 0x0F) | (select & SELECT_5_4) << 4;
    return static_cast<std::uint8_t>(index | (select & SELECT_7_6) << 4);
  }

 private:
  std::array<std::uint8_t, REGISTERS> regs_{};
  std::uint8_t index_ = 0;
  bool data_next_ = false;
};

}  // namespace qf::platform
