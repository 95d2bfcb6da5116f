/*
 * Draws by writing character and attribute pairs into text memory, and wraps the cursor, the
 * speaker, the clock and the console. The drawing functions check their coordinates first and then
 * reach memory through cell, whose invariant backs up those checks. On a monochrome display each
 * of them replaces the colour it is given, so callers can pass colours without asking which
 * display is in use. Waiting rests on read_ticks, which keeps the count rising across midnight.
 */
#include "ui/screen.h"

#include "base/invariant.h"
#include "ui/palette.h"

namespace qf {

namespace {

bool valid_cell(int row, int column) { return row >= 0 && row < TEXT_ROWS && column >= 0 && column < TEXT_COLUMNS; }

// On a monochrome display only normal, bright and reverse survive.
int mono_text_attr(const Screen& s, int attr) {
  if (s.ui.display_kind != DisplayKind::monochrome) return attr;
  // The high four bits are the background and the flash bit. 0x1F, on blue, becomes white on
  // black; 0x4F, on red, becomes reverse, and so does the flashing 0x9F.
  return (attr & 0xF0) <= 0x10 ? WHITE_ON_BLACK : BLACK_ON_GREY;
}

std::uint8_t* cell(Screen& s, int row, int column) {
  QF_INVARIANT(valid_cell(row, column), "a cell of the 80 x 25 screen");
  // Each cell takes two bytes, the character and then its attribute: row 1, column 2 begins at (80
  // + 2) * 2 = 164.
  return s.platform.video.text_memory().data() + (row * TEXT_COLUMNS + column) * 2;
}

}  // namespace

void fill_area(Screen& s, int top, int left, int bottom, int right, int attr) {
  // An area that is partly off the screen is not clipped but left undrawn.
  if (!(0 <= top && top <= bottom && bottom < TEXT_ROWS && 0 <= left && left <= right && right < TEXT_COLUMNS)) return;
  if (s.ui.display_kind == DisplayKind::monochrome) attr = GREY_ON_BLACK;
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) {
      std::uint8_t* x = cell(s, r, c);
      x[0] = ' ';
      x[1] = static_cast<std::uint8_t>(attr);
    }
}

int set_cursor(Screen& s, int row, int column) {
  if (!valid_cell(row, column)) return -1;
  s.platform.video.set_cursor(row, column);
  return 0;
}

int set_attr_run(Screen& s, int row, int column, int length, int attr) {
  if (!valid_cell(row, column)) return -1;
  attr = mono_text_attr(s, attr);
  // Changes the attribute byte alone, so the text under a menu's bar stays. The run stops at the
  // right edge and does not wrap to the next row.
  for (int c = column; c < column + length && c < TEXT_COLUMNS; ++c) cell(s, row, c)[1] = static_cast<std::uint8_t>(attr);
  return 0;
}

int put_char(Screen& s, int row, int column, std::uint8_t ch, int attr) {
  if (!valid_cell(row, column)) return -1;
  std::uint8_t* x = cell(s, row, column);
  x[0] = ch;
  x[1] = static_cast<std::uint8_t>(mono_text_attr(s, attr));
  return 0;
}

void put_string(Screen& s, int row, int column, std::string_view text, int attr) {
  if (!valid_cell(row, column) || text.empty()) return;
  attr = mono_text_attr(s, attr);
  // Text that reaches the right edge is cut there; without the column test it would run on into
  // the next row's cells.
  for (std::size_t i = 0; i < text.size() && column + static_cast<int>(i) < TEXT_COLUMNS; ++i) {
    std::uint8_t* x = cell(s, row, column + static_cast<int>(i));
    x[0] = static_cast<std::uint8_t>(text[i]);
    x[1] = static_cast<std::uint8_t>(attr);
  }
}

int draw_box(Screen& s, int top, int left, int bottom, int right, int style, int attr) {
  if (!(0 <= top && top <= bottom && bottom < TEXT_ROWS && 0 <= left && left <= right && right < TEXT_COLUMNS)) return -1;
  if (style != 1 && style != 2) return -1;
  // Each row holds, as used below, the horizontal and vertical sides, then the top left, top
  // right, bottom left and bottom right corners.
  static constexpr std::uint8_t glyphs[2][6] = {{196, 179, 218, 191, 192, 217}, {205, 186, 201, 187, 200, 188}};
  const std::uint8_t* g = glyphs[style - 1];
  if (s.ui.display_kind == DisplayKind::monochrome) attr = WHITE_ON_BLACK;
  auto set = [&](int r, int c, std::uint8_t ch) {
    std::uint8_t* x = cell(s, r, c);
    x[0] = ch;
    x[1] = static_cast<std::uint8_t>(attr);
  };
  // The horizontal sides cover the corner cells too, so the corners have to be set last.
  for (int c = left; c <= right; ++c) {
    set(top, c, g[0]);
    set(bottom, c, g[0]);
  }
  for (int r = top + 1; r < bottom; ++r) {
    set(r, left, g[1]);
    set(r, right, g[1]);
  }
  set(top, left, g[2]);
  set(top, right, g[3]);
  set(bottom, left, g[4]);
  set(bottom, right, g[5]);
  return 0;
}

void get_cursor_shape(Screen& s, std::uint8_t& start, std::uint8_t& end) {
  platform::CursorShape shape = s.platform.video.cursor_shape();
  start = shape.start;
  end = shape.end;
}

void set_cursor_shape(Screen& s, std::uint8_t start, std::uint8_t end) { s.platform.video.set_cursor_shape({start, end}); }

void set_cursor_visible(Screen& s, int on) {
  if (on == 1)
    set_cursor_shape(s, 0, s.ui.display_kind == DisplayKind::colour ? 7 : 12);
  else
    set_cursor_shape(s, 0x20, 0);
}

int get_display_mode(Screen& s) { return s.platform.video.display_mode(); }
void set_display_mode(Screen& s, int mode) { s.platform.video.set_display_mode(mode); }

bool select_drive(Screen& s, int drive_number) {
  // Drives count from 0: 0 is A, 2 is C.
  return s.platform.dos.select_drive(static_cast<char>('A' + drive_number));
}

void beep(Screen& s, int frequency, int ticks) {
  s.platform.speaker.tone(frequency, ticks);
  // Returns after the tone's length has passed. A negative count must become 0 here, since as an
  // unsigned number it would be a huge wait.
  delay_ticks(s, static_cast<std::uint32_t>(ticks > 0 ? ticks : 0));
}

std::uint32_t read_ticks(Screen& s) {
  bool midnight = false;
  std::uint32_t t = s.platform.clock.bios_ticks(midnight);
  // The BIOS count starts again from 0 at midnight. Adding a day's ticks keeps later readings
  // above earlier ones, on which delay_ticks depends.
  if (midnight) s.ui.tick_day_offset += platform::TICKS_PER_DAY;
  return t + s.ui.tick_day_offset;
}

void delay_ticks(Screen& s, std::uint32_t n) {
  // The wait ends as a tick comes in, so n = 1 lasts up to one tick, depending on when it began.
  const std::uint32_t target = read_ticks(s) + n;
  while (read_ticks(s) < target) s.platform.clock.idle();
}

void console_print(Screen& s, std::string_view text) { s.platform.dos.console_write(text); }

// A place off the screen gives 0 here and in attr_at, where cell would fail its invariant.
std::uint8_t char_at(Screen& s, int row, int column) { return valid_cell(row, column) ? cell(s, row, column)[0] : 0; }
std::uint8_t attr_at(Screen& s, int row, int column) { return valid_cell(row, column) ? cell(s, row, column)[1] : 0; }

}  // namespace qf
