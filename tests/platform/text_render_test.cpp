// The text screen as the window draws it: glyphs in the attribute's colours, the blink and the
// cursor.
#include "platform/text_render.h"

#include <gtest/gtest.h>

namespace qf::platform {
namespace {

struct Cells {
  TextMemory m{};
  void put(int row, int column, std::uint8_t ch, std::uint8_t attr) {
    const auto at = static_cast<std::size_t>(row * TEXT_COLUMNS + column) * 2;
    m[at] = ch;
    m[at + 1] = attr;
  }
};

std::array<std::uint8_t, 3> pixel(const Frame& f, int x, int y) {
  const auto at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(f.width) + static_cast<std::size_t>(x)) * 3;
  return {f.rgb[at], f.rgb[at + 1], f.rgb[at + 2]};
}

// The cell's glyph, row by row, as the colours it shows ('#' foreground, '.' background,
// '?' anything else).
std::vector<std::string> cell_picture(const Frame& f, int row, int column, int fg, int bg) {
  std::vector<std::string> lines;
  for (int y = 0; y < GLYPH_HEIGHT; ++y) {
    std::string line;
    for (int x = 0; x < GLYPH_WIDTH; ++x) {
      const auto p = pixel(f, column * GLYPH_WIDTH + x, row * GLYPH_HEIGHT + y);
      line += p == TEXT_PALETTE[static_cast<std::size_t>(fg)] ? '#' : p == TEXT_PALETTE[static_cast<std::size_t>(bg)] ? '.' : '?';
    }
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> glyph_picture(std::uint8_t ch, int first_cursor_line = 99) {
  std::vector<std::string> lines;
  for (int y = 0; y < GLYPH_HEIGHT; ++y) {
    std::string line;
    for (int x = 0; x < GLYPH_WIDTH; ++x)
      line += y >= first_cursor_line || (builtin_text_font().glyphs[ch][static_cast<std::size_t>(y)] & (0x80 >> x)) ? '#' : '.';
    lines.push_back(line);
  }
  return lines;
}

constexpr CursorShape HIDDEN{0x20, 0};

TEST(TextRender, EachCellIsItsGlyphInItsAttributesColours) {
  Cells c;
  c.put(0, 0, 'A', 0x1E);     // yellow on blue
  c.put(24, 79, 201, 0x4F);   // white on red, the last cell
  c.put(12, 40, 'x', 0x77);   // grey on grey
  const Frame f = render_text_screen(c.m, {0, 0, HIDDEN}, {}, builtin_text_font());
  ASSERT_EQ(f.width, 640);
  ASSERT_EQ(f.height, 400);
  EXPECT_EQ(cell_picture(f, 0, 0, 14, 1), glyph_picture('A'));
  EXPECT_EQ(cell_picture(f, 24, 79, 15, 4), glyph_picture(201));
  EXPECT_EQ(pixel(f, 320, 192), (std::array<std::uint8_t, 3>{42, 42, 42}));
  EXPECT_EQ(pixel(f, 8, 0), (std::array<std::uint8_t, 3>{0, 0, 0}));  // a blank cell of attribute 0
}

// The top bit blinks the character (its background stays, in the eight dark colours); the
// cursor is drawn in the cell's foreground over the lines of its shape, blinking on its own.
TEST(TextRender, BlinkAndCursor) {
  Cells c;
  c.put(3, 5, 'B', 0x9F);  // blinking white on blue
  c.put(4, 6, 'q', 0x07);
  const TextCursor underline{4, 6, {6, 7}};
  const Frame on = render_text_screen(c.m, underline, {true, true}, builtin_text_font());
  EXPECT_EQ(cell_picture(on, 3, 5, 15, 1), glyph_picture('B'));
  EXPECT_EQ(cell_picture(on, 4, 6, 7, 0), glyph_picture('q', 14));
  const Frame off = render_text_screen(c.m, underline, {false, false}, builtin_text_font());
  EXPECT_EQ(cell_picture(off, 3, 5, 15, 1), std::vector<std::string>(16, "........"));
  EXPECT_EQ(cell_picture(off, 4, 6, 7, 0), glyph_picture('q'));
  const Frame block = render_text_screen(c.m, {4, 6, {0, 7}}, {true, true}, builtin_text_font());
  EXPECT_EQ(cell_picture(block, 4, 6, 7, 0), glyph_picture('q', 0));
  const Frame outside = render_text_screen(c.m, {25, 0, {0, 7}}, {true, true}, builtin_text_font());
  EXPECT_EQ(outside, render_text_screen(c.m, {0, 0, HIDDEN}, {true, true}, builtin_text_font()));
}

TEST(TextRender, CursorShapesAndBlinkTimes) {
  struct Shape {
    CursorShape shape;
    int first, last;
  } shapes[] = {
      {{6, 7}, 14, 15}, {{0, 7}, 0, 15}, {{3, 4}, 6, 9}, {{0x20, 0}, 1, 0}, {{5, 3}, 1, 0}, {{0, 12}, 0, 12}, {{11, 20}, 11, 15},
  };
  for (const Shape& s : shapes) {
    int first = -1, last = -1;
    cursor_scan_lines(s.shape, first, last);
    EXPECT_EQ(first, s.first) << int(s.shape.start) << "-" << int(s.shape.end);
    EXPECT_EQ(last, s.last) << int(s.shape.start) << "-" << int(s.shape.end);
  }
  // 70 frames a second: the cursor 8 frames on and 8 off, characters 16 and 16.
  struct Time {
    std::int64_t ms;
    BlinkPhase phase;
  } times[] = {{0, {true, true}}, {114, {true, true}}, {115, {true, false}}, {228, {true, false}},
               {229, {false, true}}, {343, {false, false}}, {458, {true, true}}};
  for (const Time& t : times) EXPECT_EQ(blink_phase_at(t.ms), t.phase) << t.ms;
}

}  // namespace
}  // namespace qf::platform
