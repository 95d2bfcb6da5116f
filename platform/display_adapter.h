#pragma once
// The PC's display adapter as the figure code programs it: the video BIOS (interrupt 10h), the
// adapter's I/O ports, the bytes of memory it answers for (its ROM, the BIOS data area) and the
// 64 KB graphics window. Host and headless runs plug in an emulated card (platform/vga/).
#include <cstdint>
#include <span>
#include <string_view>

namespace qf::platform {

// The registers of a video BIOS call, in and out.
struct VideoBiosCall {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, di = 0, es = 0;
  std::uint8_t al() const { return static_cast<std::uint8_t>(ax & 0xFF); }
  std::uint8_t bl() const { return static_cast<std::uint8_t>(bx & 0xFF); }
  std::uint8_t bh() const { return static_cast<std::uint8_t>(bx >> 8); }
};

inline constexpr std::uint16_t BIOS_DATA_SEGMENT = 0x0040;
inline constexpr std::uint16_t SAVE_POINTER_OFFSET = 0x00AA;  // segment word of the video save pointer
inline constexpr std::uint16_t GRAPHICS_SEGMENT = 0xA000;

class DisplayAdapter {
 public:
  virtual ~DisplayAdapter() = default;
  // Interrupt 10h. `buffer` is the program's memory that ES:DI (or ES:DX) points at for the
  // functions that fill or read a block (information blocks, palettes, the state block).
  virtual void video_bios(VideoBiosCall& call, std::span<std::uint8_t> buffer) = 0;
  virtual std::uint8_t in(std::uint16_t port) = 0;
  virtual void out(std::uint16_t port, std::uint8_t value) = 0;
  // A byte of memory outside the program: the video ROM, the BIOS data area.
  virtual std::uint8_t peek(std::uint16_t segment, std::uint16_t offset) = 0;
  // The graphics window (segment A000h, or the one the VESA BIOS names).
  virtual std::uint8_t read_window(std::uint16_t segment, std::uint16_t offset) = 0;
  virtual void write_window(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) = 0;
  // A run of bytes written one after the other from `offset` (it must stay inside the window).
  virtual void write_window(std::uint16_t segment, std::uint16_t offset, std::span<const std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) write_window(segment, offset++, b);
  }
  // A far call into the adapter's ROM (a bank routine the BIOS handed out).
  virtual void far_call(std::uint16_t segment, std::uint16_t offset, VideoBiosCall& registers) = 0;
  // A line the host may show with the picture where it has room for one (a terminal's last
  // row): the keys of the screen the picture is on, or empty. A PC monitor shows none.
  virtual void set_caption(std::string_view) {}
};

}  // namespace qf::platform
