/*
 * Draws the text memory into an RGB frame, cell by cell and scan line by scan line. The caller
 * gets the blink phase from blink_phase_at and passes it in, so the drawing itself depends on no
 * clock.
 */
#include "platform/text_render.h"

#include <algorithm>

namespace qf::platform {

BlinkPhase blink_phase_at(std::int64_t milliseconds) {
  // At 300 ms this is frame 21: 21 / 16 = 1 is odd, so blinking characters are hidden, while 21 /
  // 8 = 2 is even, so the cursor shows.
  const std::int64_t frame = milliseconds * TEXT_REFRESH_HZ / 1000;
  return {(frame / CHARACTER_BLINK_FRAMES) % 2 == 0, (frame / CURSOR_BLINK_FRAMES) % 2 == 0};
}

void cursor_scan_lines(CursorShape shape, int& first, int& last) {
  first = 1;
  last = 0;
  if (shape.hidden()) return;
  const int start = shape.start & 0x1F, end = shape.end & 0x1F;
  if (start > end) return;
  if (end > 7) {  // a shape in the lines of a taller cell (a monochrome display's 14), as given
    first = start;
    last = std::min(end, GLYPH_HEIGHT - 1);
    return;
  }
  // Each line becomes two, so 4 to 5 covers 8 to 11. Doubling 6 to 7 would give 12 to 15, hence
  // the special case for the underline.
  first = start == 6 && end == 7 ? 14 : start * 2;
  last = end * 2 + 1;
}

Frame render_text_screen(const TextMemory& cells, const TextCursor& cursor, BlinkPhase phase, const TextFont& font) {
  Frame f{TEXT_PIXEL_WIDTH, TEXT_PIXEL_HEIGHT, {}};
  f.rgb.resize(static_cast<std::size_t>(TEXT_PIXEL_WIDTH) * TEXT_PIXEL_HEIGHT * 3);
  // An empty range, kept when the cursor is in its hidden phase or off the screen.
  int cursor_first = 0, cursor_last = -1;
  if (phase.cursor && cursor.row >= 0 && cursor.row < TEXT_ROWS && cursor.column >= 0 && cursor.column < TEXT_COLUMNS)
    cursor_scan_lines(cursor.shape, cursor_first, cursor_last);
  for (int row = 0; row < TEXT_ROWS; ++row)
    for (int column = 0; column < TEXT_COLUMNS; ++column) {
      const std::size_t at = static_cast<std::size_t>(row * TEXT_COLUMNS + column) * 2;
      const std::uint8_t ch = cells[at], attr = cells[at + 1];
      const auto& fg = TEXT_PALETTE[attr & 0x0F];
      const auto& bg = TEXT_PALETTE[(attr >> 4) & 0x07];
      const bool hidden = (attr & 0x80) && !phase.characters;
      const bool has_cursor = row == cursor.row && column == cursor.column;
      const GlyphRows& glyph = font.glyphs[ch];
      for (int line = 0; line < GLYPH_HEIGHT; ++line) {
        std::uint8_t bits = hidden ? 0 : glyph[static_cast<std::size_t>(line)];
        // Applied after the blink, so the cursor shows even over a hidden character.
        if (has_cursor && line >= cursor_first && line <= cursor_last) bits = 0xFF;
        std::uint8_t* out = &f.rgb[(static_cast<std::size_t>(row * GLYPH_HEIGHT + line) * TEXT_PIXEL_WIDTH +
                                    static_cast<std::size_t>(column * GLYPH_WIDTH)) * 3];
        for (int x = 0; x < GLYPH_WIDTH; ++x, out += 3) {
          const auto& c = (bits & (0x80 >> x)) ? fg : bg;
          out[0] = c[0];
          out[1] = c[1];
          out[2] = c[2];
        }
      }
    }
  return f;
}

}  // namespace qf::platform
