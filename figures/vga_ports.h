#pragma once
// The VGA's indexed registers as the figure code reaches them: an index port and the data port
// after it.
#include <cstdint>

#include "disc/little_endian.h"
#include "platform/display_adapter.h"

namespace qf {

inline constexpr std::uint16_t SEQUENCER_PORT = 0x3C4;
inline constexpr std::uint16_t GRAPHICS_PORT = 0x3CE;
inline constexpr std::uint16_t CRT_PORT = 0x3D4;
inline constexpr std::uint16_t MISC_OUTPUT_WRITE = 0x3C2;
inline constexpr std::uint16_t MISC_OUTPUT_READ = 0x3CC;

inline std::uint8_t read_indexed(platform::DisplayAdapter& a, std::uint16_t port, std::uint8_t index) {
  a.out(port, index);
  return a.in(static_cast<std::uint16_t>(port + 1));
}

inline void write_indexed(platform::DisplayAdapter& a, std::uint16_t port, std::uint8_t index, std::uint8_t value) {
  a.out(port, index);
  a.out(static_cast<std::uint16_t>(port + 1), value);
}

}  // namespace qf
