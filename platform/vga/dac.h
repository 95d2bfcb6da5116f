#pragma once
// The VGA DAC (ports 3C6h-3C9h): 256 colours of three 6-bit components, written and read three
// ports' bytes at a time from an index that moves on by itself, and the colours the monitor is
// shown.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace qf::platform {

class Dac {
 public:
  static constexpr std::uint16_t PIXEL_MASK_PORT = 0x3C6, READ_INDEX_PORT = 0x3C7, WRITE_INDEX_PORT = 0x3C8,
                                 DATA_PORT = 0x3C9;
  static constexpr std::size_t COLOURS = 256, BYTES = COLOURS * 3;
  // A component keeps 6 bits.
  static constexpr std::uint8_t COMPONENT_BITS = 0x3F;
  // The pixel mask reads as every bit let through (writes to it are not emulated).
  static constexpr std::uint8_t PIXEL_MASK = 0xFF;

  // The BIOS's colours, as at power-on and after a mode is set: the 64 colours of the attribute
  // palette, then a grey ramp.
  void set_default_colours();
  // Power-on: those colours, and both indexes at colour 0.
  void reset() {
    set_default_colours();
    write_at_ = read_at_ = 0;
  }
  void set_write_index(std::uint8_t colour) { write_at_ = static_cast<std::size_t>(colour) * 3; }
  void set_read_index(std::uint8_t colour) { read_at_ = static_cast<std::size_t>(colour) * 3; }
  // The next component at the write index or from the read index.
  void write(std::uint8_t value);
  std::uint8_t read();

  // One colour, as the video BIOS sets it.
  void set_colour(std::uint8_t colour, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  // `count` colours from `first` on, three bytes each, from or into `bytes` as far as it goes.
  void set_colours(std::size_t first, std::size_t count, std::span<const std::uint8_t> bytes);
  void get_colours(std::size_t first, std::size_t count, std::span<std::uint8_t> bytes) const;

  // Every colour's red, green and blue, one after another.
  const std::array<std::uint8_t, BYTES>& colours() const { return rgb_; }

 private:
  std::array<std::uint8_t, BYTES> rgb_{};
  std::size_t write_at_ = 0, read_at_ = 0;  // a component's byte
};

}  // namespace qf::platform
