#pragma once
// The text screen as a VGA draws it: 80 x 25 cells of 8 x 16 pixels (640 x 400), each cell's
// glyph in its attribute's foreground over its background, in the 16 colours of the text
// mode's palette. The attribute's top bit blinks the character (16 frames shown, 16 hidden, at
// the 70 Hz of the text mode); the cursor blinks twice as fast (8 and 8) over the scan lines
// its shape gives, in the colour of the cell's text.
#include <array>
#include <cstdint>

#include "platform/text_font.h"
#include "platform/vga/emulated_vga.h"
#include "platform/video.h"

namespace qf::platform {

inline constexpr int TEXT_PIXEL_WIDTH = TEXT_COLUMNS * GLYPH_WIDTH;  // 640
inline constexpr int TEXT_PIXEL_HEIGHT = TEXT_ROWS * GLYPH_HEIGHT;   // 400
inline constexpr int TEXT_REFRESH_HZ = 70;
inline constexpr int CHARACTER_BLINK_FRAMES = 16;  // shown, then hidden as long
inline constexpr int CURSOR_BLINK_FRAMES = 8;

// The 16 colours of the text mode as DAC values (red, green, blue, 0..63).
inline constexpr std::array<std::array<std::uint8_t, 3>, 16> TEXT_PALETTE{{
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
}};

struct TextCursor {
  int row = 0, column = 0;
  CursorShape shape;
};

// Where both blinks stand: the blinking characters shown or not, the cursor shown or not.
struct BlinkPhase {
  bool characters = true;
  bool cursor = true;
  friend bool operator==(const BlinkPhase&, const BlinkPhase&) = default;
};
// The phase `milliseconds` after the display started.
BlinkPhase blink_phase_at(std::int64_t milliseconds);

// The scan lines of a cell (0..15) the cursor covers: its shape is given in the lines of an
// 8-line cell, as the BIOS takes it, and stretched over the 16 of this font; the usual
// underline (lines 6 and 7) is the two bottom scan lines; a shape that ends below line 7 is in
// the lines of a taller cell (a monochrome display's) and is taken as it stands. first > last:
// none.
void cursor_scan_lines(CursorShape shape, int& first, int& last);

// The screen's 640 x 400 pixels.
Frame render_text_screen(const TextMemory& cells, const TextCursor& cursor, BlinkPhase phase, const TextFont& font);

}  // namespace qf::platform
