/*
 * Keeps the palette as one flat run of component bytes, which port accesses walk by separate read
 * and write positions and the BIOS-style calls address by colour; incoming values are cut to six
 * bits.
 */
#include "platform/vga/dac.h"

namespace qf::platform {

void Dac::set_default_colours() {
  for (std::size_t i = 0; i < COLOURS; ++i) {
    std::uint8_t r, g, b;
    // Colour 20 has bits 2 and 4 set, giving red 42, green 21 and blue 0.
    if (i < 64) {
      // The attribute palette's bits: blue, green, red at two thirds, then at one third.
      r = static_cast<std::uint8_t>(((i >> 2) & 1) * 42 + ((i >> 5) & 1) * 21);
      g = static_cast<std::uint8_t>(((i >> 1) & 1) * 42 + ((i >> 4) & 1) * 21);
      b = static_cast<std::uint8_t>((i & 1) * 42 + ((i >> 3) & 1) * 21);
    } else {
      // Entry 64 gives 0 and entry 255 gives 191 * 63 / 191 = 63, the full range.
      r = g = b = static_cast<std::uint8_t>((i - 64) * 63 / 191);
    }
    rgb_[i * 3] = r;
    rgb_[i * 3 + 1] = g;
    rgb_[i * 3 + 2] = b;
  }
}

void Dac::write(std::uint8_t value) {
  rgb_[write_at_] = value & COMPONENT_BITS;
  write_at_ = (write_at_ + 1) % BYTES;
}

std::uint8_t Dac::read() {
  const std::uint8_t v = rgb_[read_at_];
  read_at_ = (read_at_ + 1) % BYTES;
  return v;
}

void Dac::set_colour(std::uint8_t colour, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  const std::size_t at = static_cast<std::size_t>(colour) * 3;
  rgb_[at] = red & COMPONENT_BITS;
  rgb_[at + 1] = green & COMPONENT_BITS;
  rgb_[at + 2] = blue & COMPONENT_BITS;
}

void Dac::set_colours(std::size_t first, std::size_t count, std::span<const std::uint8_t> bytes) {
  // Whichever limit comes first ends the copy: two colours from 255 on store only three bytes.
  for (std::size_t i = 0; i < count * 3 && i < bytes.size() && first * 3 + i < BYTES; ++i)
    rgb_[first * 3 + i] = bytes[i] & COMPONENT_BITS;
}

void Dac::get_colours(std::size_t first, std::size_t count, std::span<std::uint8_t> bytes) const {
  for (std::size_t i = 0; i < count * 3 && i < bytes.size() && first * 3 + i < BYTES; ++i) bytes[i] = rgb_[first * 3 + i];
}

}  // namespace qf::platform
