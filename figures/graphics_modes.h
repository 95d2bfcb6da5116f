#pragma once
// The graphics modes pictures are drawn in, and the adapter operations that draw them: the
// image mode, 64 KB banks, the DAC and attribute palettes, the unchained 360 x 480 mode and the
// 16-colour row writer of the 640 x 480 mode.
#include <cstdint>
#include <span>

#include "figures/display_state.h"
#include "platform/display_adapter.h"

namespace qf {

inline constexpr int MODE_X_WIDTH = 360, MODE_X_HEIGHT = 480;
inline constexpr int PALETTE_BYTES = 768;

// Switches the adapter into d.image_mode: 0 when the mode took, nonzero when it did not.
int set_image_mode(DisplayState& d, platform::DisplayAdapter& a);
// Maps the bank d.bank into the window and moves the counter on; -1 for a kind without banks.
int next_bank(DisplayState& d, platform::DisplayAdapter& a);
// All 256 DAC registers from 768 bytes of red, green, blue (6-bit values).
void load_dac_palette(platform::DisplayAdapter& a, std::span<const std::uint8_t> palette);
// Attribute palette registers 0-15 set to 0-15.
void set_identity_palette(platform::DisplayAdapter& a);
// From mode 13h, the unchained 360 x 480 mode with 256 colours, cleared.
void enter_mode_x(platform::DisplayAdapter& a);
// One pixel of the 360 x 480 mode; coordinates outside it are ignored.
void put_pixel_mode_x(platform::DisplayAdapter& a, int x, int y, std::uint8_t colour);
// Row y of mode 12h from 640 colours 0-15 (one byte each); returns 1.
int write_row_16(platform::DisplayAdapter& a, int y, std::span<const std::uint8_t> pixels);

}  // namespace qf
