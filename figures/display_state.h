#pragma once
// What the display adapter can show, and how the figure code reaches its video memory.
#include <array>
#include <cstdint>

#include "figures/display_cards.h"

namespace qf {

struct VesaData {
  std::array<std::uint8_t, 256> info{};       // the information block (function 4F00h)
  std::array<std::uint8_t, 256> mode_info{};  // the mode information of mode 101h (function 4F01h)
  int window = 0;                             // 0: window A, 1: window B
  std::uint16_t segment = 0xA000;
  int granularity_kb = 64;
  int window_kb = 64;
  int bytes_per_line = 640;
};

struct DisplayState {
  CardKind adapter_kind = CardKind::none;
  bool extended_chipset = false;    // a Super VGA chipset taken to have more than 256 KB
  int image_mode = 0;               // 0: text only
  bool graphics_available = false;
  int trident_version = 0;
  std::uint16_t video_rom_segment = 0xC000;
  VesaData vesa;
  std::uint8_t bank = 0;  // the bank the next call of next_bank selects (4 KB units on PARADISE)
  std::uint16_t everex_board = 0;  // DX of the Everex BIOS's answer
  bool everex_routine = false;     // the Everex BIOS handed out its bank routine at:
  std::uint16_t everex_routine_segment = 0, everex_routine_offset = 0;

  // Figure display (kept from one figure to the next).
  bool standard_display = false;  // the standard VGA display drew the current figure
  bool grey = false;              // the standard VGA display shows grey levels
};

}  // namespace qf
