/*
 * Keeps the table of windows and menus, and runs the loops that move a bar through them.
 * make_window or make_vert_menu must fill a slot first; open_window then saves the cells beneath
 * and draws the window, and close_window puts those cells back. run_menu and run_list highlight a
 * row and take their keys from read_list_key, which also turns clicks and the wheel into keys, so
 * that the mouse follows the same path as the keyboard. A click on a distant row is spread over
 * several calls, with its progress kept in UiState::list_click.
 */
#include "ui/windows.h"

#include <algorithm>
#include <string>

#include "base/invariant.h"
#include "ui/help.h"
#include "ui/screen.h"

namespace qf {

namespace {

// The console writes at the cursor, so the cursor has to be placed first.
void console_error(Screen& s, int row, std::string_view text) {
  set_cursor(s, row, 2);
  console_print(s, text);
}

// A window lies on the screen, framed (top above bottom, left before right), and its save
// buffer holds each of its cells: make_window refuses any other, and a window is put back
// where it was opened (the index browser moves its record's top while its list runs, and back).
bool lies_on_screen(const WindowRecord& w) {
  // Rows 10 to 12 and columns 5 to 24 make 3 * 20 cells, so the buffer must hold 120 bytes.
  return 0 <= w.top && w.top < w.bottom && w.bottom < TEXT_ROWS && 0 <= w.left && w.left < w.right &&
         w.right < TEXT_COLUMNS &&
         w.save_buffer.size() == static_cast<std::size_t>((w.bottom - w.top + 1) * (w.right - w.left + 1) * 2);
}

}  // namespace

// Fills the slot's record and draws no window; that is left to open_window. A specification that
// fails a test leaves the slot as it was.
void make_window(Screen& s, const WindowSpec& spec) {
  const int number = slot_of(spec.id);
  const int top = spec.top, left = spec.left, bottom = spec.bottom, right = spec.right;
  set_cursor(s, 2, 2);
  if (number > 50 || number < 0) return console_error(s, 2, "MAKE_WINDOW -- Too many windows!\n");
  if (top < 0 || top > 23 || left < 0 || left > 77) return console_error(s, 2, "MAKE_WINDOW -- Range error\n");
  if (bottom < 0 || bottom > 24 || right < 0 || right > 79) return console_error(s, 2, "MAKE_WINDOW -- Window won't fit!\n");
  if (bottom <= top || right <= left) return console_error(s, 2, "MAKE_WINDOW -- Parameters backwards\n");
  WindowRecord& w = s.ui.window(spec.id);
  // This drops the saved cells and the open flag, so an open window must be closed before its slot
  // is made again.
  w = WindowRecord{};
  w.top = top;
  w.left = left;
  w.bottom = bottom;
  w.right = right;
  w.save_buffer.assign(static_cast<std::size_t>((bottom - top + 1) * (right - left + 1) * 2), 0);
  w.created = true;
  w.frame_style = spec.frame_style;
  w.frame_attr = spec.frame_attr;
  w.fill_attr = spec.fill_attr;
  w.highlight_attr = spec.highlight_attr;
}

void make_vert_menu(Screen& s, const WindowSpec& spec, const std::vector<std::string>& names, int count) {
  const int number = slot_of(spec.id);
  if (number > 50 || number < 0) return console_print(s, "MAKE_VERT_MENU -- Too many menus!\n");
  // Keeps the loops here and in draw_menu_names within the names, whatever count the caller gives.
  count = std::clamp(count, 0, static_cast<int>(names.size()));
  int width = 0;
  for (int i = 0; i < count; ++i) width = std::max(width, static_cast<int>(names[static_cast<std::size_t>(i)].size()));
  const int border = spec.frame_style != FRAME_NONE ? 2 : 0;
  WindowSpec sized = spec;
  // With top 3, five names and a frame, bottom is 3 + 5 - 1 + 2 = 9, and the names take rows 4 to
  // 8. With left 10 and a longest name of 12, right is 10 + 12 + 1 + 2 = 25, which leaves a blank
  // on both sides of that name.
  sized.bottom = spec.top + count - 1 + border;
  sized.right = spec.left + width + 1 + border;
  if (spec.top < 0 || spec.top > 24 || spec.left < 0 || spec.left > 79) return console_print(s, "MAKE_VERT_MENU -- Range error");
  if (sized.bottom > 24 || sized.right > 79) return console_print(s, "MAKE_VERT_MENU -- Menu won't fit");
  // The record points at the caller's vector, which must outlive the menu's use, stay where it is
  // and not shrink below count.
  s.ui.menus[static_cast<std::size_t>(number)] = MenuRecord{count, &names};
  make_window(s, sized);
}

int open_window(Screen& s, WindowId id) {
  if (slot_of(id) < 0 || slot_of(id) >= MAX_WINDOWS) return -1;
  WindowRecord& w = s.ui.window(id);
  if (!w.created) return -1;
  QF_INVARIANT(lies_on_screen(w), "a window on the screen, with a save buffer of its size");
  // A window that is open already is redrawn but not saved again; otherwise the buffer would take
  // the window's own picture and closing it would uncover nothing.
  if (!w.open) {
    std::size_t i = 0;
    for (int r = w.top; r <= w.bottom; ++r)
      for (int c = w.left; c <= w.right; ++c) {
        w.save_buffer[i++] = char_at(s, r, c);
        w.save_buffer[i++] = attr_at(s, r, c);
      }
    w.open = true;
  }
  fill_area(s, w.top, w.left, w.bottom, w.right, w.fill_attr);
  if (w.frame_style != 0) return draw_box(s, w.top, w.left, w.bottom, w.right, w.frame_style, w.frame_attr);
  return 0;
}

// Putting back a window that was never opened would paint an empty buffer over the screen,
// so only open windows are restored.
void close_window(Screen& s, WindowId id) {
  // Windows that overlap must be closed in the reverse order of their opening, since each buffer
  // holds what the screen showed when its window opened.
  if (slot_of(id) < 0 || slot_of(id) >= MAX_WINDOWS) return;
  WindowRecord& w = s.ui.window(id);
  if (!w.open) return;
  QF_INVARIANT(lies_on_screen(w), "a window restored where it was opened");
  w.open = false;
  // The bytes go back directly and not through put_char, which on a monochrome display would map
  // the attributes a second time and turn grey on black into white on black.
  platform::TextMemory& mem = s.platform.video.text_memory();
  std::size_t i = 0;
  for (int r = w.top; r <= w.bottom; ++r)
    for (int c = w.left; c <= w.right; ++c) {
      const std::size_t at = static_cast<std::size_t>((r * TEXT_COLUMNS + c) * 2);
      mem[at] = w.save_buffer[i++];
      mem[at + 1] = w.save_buffer[i++];
    }
}

void draw_menu_names(Screen& s, WindowId menu) {
  if (slot_of(menu) < 0 || slot_of(menu) >= MAX_MENUS) return;
  const MenuRecord& m = s.ui.menus[static_cast<std::size_t>(slot_of(menu))];
  const WindowRecord& w = s.ui.window(menu);
  // A slot that was made as a plain window has no names, and nothing is drawn.
  if (!m.names) return;
  for (int i = 0; i < m.count; ++i)
    put_string(s, w.top + 1 + i, w.left + 2, (*m.names)[static_cast<std::size_t>(i)], w.fill_attr);
}

std::optional<HelpTopic> menu_help_topic(WindowId menu) {
  switch (menu) {
    case WindowId::search_menu: return HelpTopic::search;
    case WindowId::browse_menu: return HelpTopic::browse;
    case WindowId::printer_menu: return HelpTopic::printer;
    case WindowId::change_exit_menu: return HelpTopic::change_exit;
    case WindowId::printer_type_menu: return HelpTopic::printer_type;
    case WindowId::port_menu: return HelpTopic::port;
    default: return std::nullopt;
  }
}

namespace {

const WindowRecord& clamped_window(const UiState& ui, WindowId id) {
  // An id outside the table gives its first or last slot, so the callers can take a reference
  // without a test of their own.
  return ui.windows[static_cast<std::size_t>(std::clamp(slot_of(id), 0, MAX_WINDOWS - 1))];
}

}  // namespace

namespace {

// A list can be clicked from its top to its bottom row: the bar gets there in at most as many
// steps, and a list whose bar stops moving (an end, a row past the entries) stops the click.
constexpr int MAX_CLICK_STEPS = TEXT_ROWS;
constexpr int WHEEL_LINES = 3;

// The key of the hot spot under the place, while the screen shows its text; 0 for none.
int hot_spot_key(Screen& s, platform::MousePlace at) {
  for (const HotSpot& h : s.ui.hot_spots) {
    // One past the last column: a text of 6 characters at column 10 answers to columns 10 to 15.
    const int end = h.column + static_cast<int>(h.text.size());
    if (at.row != h.row || at.column < h.column || at.column >= end) continue;
    // The text is compared with the screen so that a spot covered by a window does not answer. The
    // cast to unsigned matters for characters above 127, which could otherwise differ in sign from
    // the screen's byte.
    bool shown = true;
    for (int i = 0; i < static_cast<int>(h.text.size()) && shown; ++i)
      shown = char_at(s, h.row, h.column + i) == static_cast<std::uint8_t>(h.text[static_cast<std::size_t>(i)]);
    if (shown) return h.key;
  }
  return 0;
}

}  // namespace

void set_hot_spots(Screen& s, std::vector<HotSpot> spots) { s.ui.hot_spots = std::move(spots); }

// Returns one key for a list whose bar covers the screen rows first to last. A click on another
// row becomes one arrow key a call, and the caller must move its bar and call again with the new
// rows. With the bar on row 10 and a click on row 13, four calls give Down, Down, Down and Enter.
KeyCode read_list_key(Screen& s, WindowId id, int first, int last, bool bar_clicks, KeypadDigits keypad) {
  ListClick& c = s.ui.list_click;
  // A click is carried out by the list it was made on; another list starts afresh.
  if (c.row >= 0 && c.list != id) c = {};
  if (c.row >= 0) {
    if (c.row >= first && c.row <= last) {
      c = {};
      return KEY_ENTER;
    }
    // A bar that still covers the same rows could not follow the last arrow key, so the click is
    // dropped and reading goes on below. The step limit ends a click whose row the bar keeps
    // missing.
    const bool moved = first != c.first || last != c.last;
    if (moved && ++c.steps <= MAX_CLICK_STEPS) {
      c.first = first;
      c.last = last;
      return c.row < first ? KEY_UP : KEY_DOWN;
    }
    c = {};
  }
  for (;;) {
    const KeyCode k = read_input(s);
    // Lists that take digits as input pass stay_digits, and then Num Lock changes nothing.
    if (!is_mouse_code(k)) return keypad == KeypadDigits::move_bar && numlock_on(s) ? keypad_to_cursor(k) : k;
    if (k == KEY_WHEEL_UP) return KEY_UP;
    if (k == KEY_WHEEL_DOWN) return KEY_DOWN;
    const platform::MousePlace at = mouse_place(s);
    const WindowRecord& w = clamped_window(s.ui, id);
    // The strict comparisons leave out the frame, so a click on it does not move the bar.
    if (at.row > w.top && at.row < w.bottom && at.column > w.left && at.column < w.right) {
      if (at.row >= first && at.row <= last) return KEY_ENTER;
      // Records where the bar was when the first arrow key went out; the next call compares its
      // rows with these.
      c = {id, at.row, first, last, 0};
      return at.row < first ? KEY_UP : KEY_DOWN;
    }
    // Clicks outside the window reach the bar's entries when the caller allows it; other clicks
    // are passed over and the wait goes on.
    if (bar_clicks)
      if (const int key = hot_spot_key(s, at); key != 0) return key;
  }
}

KeyCode read_scroll_key(Screen& s) {
  // A reference into UiState, so that the steps left over from a turn of the wheel survive between
  // calls.
  int& repeat = s.ui.wheel_repeat;
  for (;;) {
    // A turn of the wheel is three lines.
    if (repeat != 0) {
      // The sign holds the direction. A turn upwards sets -3, and three calls return Up while the
      // count goes -2, -1, 0; keys typed meanwhile wait until then.
      const KeyCode k = repeat > 0 ? KEY_DOWN : KEY_UP;
      repeat += repeat > 0 ? -1 : 1;
      return k;
    }
    const KeyCode k = read_input(s);
    if (k == KEY_WHEEL_UP || k == KEY_WHEEL_DOWN) {
      repeat = k == KEY_WHEEL_UP ? -WHEEL_LINES : WHEEL_LINES;
      continue;
    }
    if (!is_mouse_code(k)) return numlock_on(s) ? keypad_to_cursor(k) : k;
  }
}

// Runs the bar until a key decides, and leaves the chosen row in `row`. Enter, Escape, Left, Right
// and the main bar's accelerators go back to the caller; a starting row outside the menu gives -1.
KeyCode run_menu(Screen& s, WindowId menu, int& row) {
  const WindowRecord& w = clamped_window(s.ui, menu);
  // The rows inside the frame: top 3 and bottom 9 leave 5.
  const int rows = w.bottom - w.top - 1;
  const int width = w.right - w.left - 1;
  if (row < 0 || row >= rows) return -1;
  for (;;) {
    set_attr_run(s, w.top + 1 + row, w.left + 1, width, w.highlight_attr);
    const KeyCode k = read_list_key(s, menu, w.top + 1 + row, w.top + 1 + row, true);
    switch (k) {
      case KEY_ENTER: case KEY_ESCAPE: case KEY_LEFT: case KEY_RIGHT:
        return k;
      case KEY_F1:
        // A menu without a topic ignores F1 without a beep. After the help closes, the loop goes
        // on with the same row.
        if (const std::optional<HelpTopic> topic = menu_help_topic(menu)) show_help(s, *topic);
        break;
      case KEY_HOME: case KEY_UP: case KEY_END: case KEY_DOWN:
        // The old row must lose its highlight before `row` changes, or two rows would stay lit.
        set_attr_run(s, w.top + 1 + row, w.left + 1, width, w.fill_attr);
        row = k == KEY_HOME ? 0 : k == KEY_UP ? row - 1 : k == KEY_END ? rows - 1 : row + 1;
        break;
      default:
        if (is_menu_accelerator(k)) return k;
        beep(s);
    }
    // The bar stops at both ends and does not wrap: Up on row 0 gives -1, which becomes 0 again.
    row = std::clamp(row, 0, rows - 1);
  }
}

// Lights one row without waiting for a key, and leaves the highlight of any other row alone.
int highlight_menu_row(Screen& s, WindowId menu, int row) {
  const WindowRecord& w = clamped_window(s.ui, menu);
  if (row < 0 || row >= w.bottom - w.top - 1) return -1;
  set_attr_run(s, w.top + 1 + row, w.left + 1, w.right - w.left - 1, w.highlight_attr);
  return 0;
}

// Moves the bar within the rows shown and returns the keys that need new contents, such as PgUp,
// PgDn, Home and End, for the caller to act on. The caller can pass `step` to move the bar before
// the first key is read.
KeyCode run_list(Screen& s, WindowId id, int& row, int step, UnusedKeys unused, KeypadDigits keypad, bool bar_clicks) {
  const WindowRecord& w = clamped_window(s.ui, id);
  int rows = w.bottom - w.top - 1;
  const int width = w.right - w.left - 1;
  if (row < 0 || row >= rows) return -1;
  // The limit applies after the test of the starting row, which is held against the whole window;
  // it then bounds the moves by Up and Down.
  if (w.row_limit > 0 && w.row_limit < rows) rows = w.row_limit;
  if (step != 0) {
    set_attr_run(s, w.top + 1 + row, w.left + 1, width, w.fill_attr);
    row += step;
    // `step` is not clamped as the arrow keys are, so the caller must pass one that stays inside
    // the window.
    QF_INVARIANT(row >= 0 && row < w.bottom - w.top - 1, "a list's bar stepped onto a row of its window");
  }
  for (;;) {
    set_attr_run(s, w.top + 1 + row, w.left + 1, width, w.highlight_attr);
    const KeyCode k = read_list_key(s, id, w.top + 1 + row, w.top + 1 + row, bar_clicks, keypad);
    switch (k) {
      case KEY_ENTER: case KEY_ESCAPE: case KEY_DELETE: case KEY_F1: case KEY_HOME: case KEY_PGUP:
      case KEY_LEFT: case KEY_RIGHT: case KEY_END: case KEY_PGDN:
        return k;
      case KEY_UP: case KEY_DOWN: {
        set_attr_run(s, w.top + 1 + row, w.left + 1, width, w.fill_attr);
        const int wanted = row + (k == KEY_UP ? -1 : 1);
        row = std::clamp(wanted, 0, rows - 1);
        // This lets a caller scroll at the ends: with 10 rows, Down on row 9 wants row 10, the bar
        // stays on 9 and the key is returned. In the other mode the bar just stays, without a
        // beep.
        if (unused == UnusedKeys::hand_back && row != wanted) return k;
        break;
      }
      default:
        if (unused == UnusedKeys::hand_back) return k;
        beep(s);
    }
  }
}

void show_status_line(Screen& s, std::string& text, int attr) {
  // A text of fewer than 5 characters, the empty one included, blanks the line.
  if (text.size() < 5) {
    fill_area(s, 24, 0, 24, 79, GREY_ON_BLACK);
    return;
  }
  // The cut changes the caller's string, which is why the other overload works on a copy.
  if (text.size() > 80) text.resize(80);
  fill_area(s, 24, 0, 24, 79, attr);
  // Centres the text: 60 characters start at column 10, and 61 at column 9, since the half is
  // rounded down.
  put_string(s, 24, (80 - static_cast<int>(text.size())) / 2, text, attr);
}

void show_status_line(Screen& s, std::string_view text, int attr) {
  std::string copy(text);
  show_status_line(s, copy, attr);
}

void show_status_hint(Screen& s, int mode) {
  // A mode other than 0 and 1 leaves the line as it is.
  if (mode == 0) show_status_line(s, std::string_view("Use: Arrow Keys to Move, Enter Key to Select, F1 for Help"), WHITE_ON_RED);
  if (mode == 1) show_status_line(s, std::string_view("Arrow Keys Move, Enter Key Selects, ESCape to prev menu, F1 for Help"), WHITE_ON_RED);
}

void show_error_code_dialog(Screen& s, WindowId id, int code) {
  set_cursor_visible(s, 0);
  open_window(s, id);
  // Code 1 has a text of its own; for other codes the string is empty and put_string draws
  // nothing, so the row keeps the window's fill.
  put_string(s, 20, 27, code == 1 ? "  Buffer not large enough to display image.  " : "", WHITE_ON_RED);
  put_string(s, 21, 27, "  Contact HBX Technical Support - Error Code " + std::to_string(code) + "  ", WHITE_ON_RED);
  put_string(s, 23, 27, " ESCAPE back to program ", WHITE_ON_RED);
  while (read_key(s) != KEY_ESCAPE) beep(s);
  close_window(s, id);
}

}  // namespace qf
