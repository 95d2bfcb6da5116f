#include "ui/windows.h"

#include <algorithm>
#include <string>

#include "shell/program.h"
#include "ui/help.h"
#include "ui/screen.h"

namespace qf {

namespace {

void console_error(Program& p, int row, std::string_view text) {
  set_cursor(p, row, 2);
  console_print(p, text);
}

}  // namespace

void MAKE_WINDOW(Program& p, int number, int top, int left, int bottom, int right, int frame_style, int frame_attr,
                 int fill_attr, int highlight_attr) {
  set_cursor(p, 2, 2);
  if (number > 50 || number < 0) return console_error(p, 2, "MAKE_WINDOW -- Too many windows!\n");
  if (top < 0 || top > 23 || left < 0 || left > 77) return console_error(p, 2, "MAKE_WINDOW -- Range error\n");
  if (bottom < 0 || bottom > 24 || right < 0 || right > 79) return console_error(p, 2, "MAKE_WINDOW -- Window won't fit!\n");
  if (bottom <= top || right <= left) return console_error(p, 2, "MAKE_WINDOW -- Parameters backwards\n");
  WindowRecord& w = p.ui.windows[static_cast<std::size_t>(number)];
  w = WindowRecord{};
  w.top = top;
  w.left = left;
  w.bottom = bottom;
  w.right = right;
  w.save_buffer.assign(static_cast<std::size_t>((bottom - top + 1) * (right - left + 1) * 2), 0);
  w.created = true;
  w.frame_style = frame_style;
  w.frame_attr = frame_attr;
  w.fill_attr = fill_attr;
  w.highlight_attr = highlight_attr;
}

void MAKE_VERT_MENU(Program& p, int number, const std::vector<std::string>& names, int count, int top, int left,
                    int frame_style, int frame_attr, int fill_attr, int highlight_attr) {
  if (number > 50 || number < 0) return console_print(p, "MAKE_VERT_MENU -- Too many menus!\n");
  count = std::clamp(count, 0, static_cast<int>(names.size()));
  int width = 0;
  for (int i = 0; i < count; ++i) width = std::max(width, static_cast<int>(names[static_cast<std::size_t>(i)].size()));
  const int border = frame_style != 0 ? 2 : 0;
  const int bottom = top + count - 1 + border;
  const int right = left + width + 1 + border;
  if (top < 0 || top > 24 || left < 0 || left > 79) return console_print(p, "MAKE_VERT_MENU -- Range error");
  if (bottom > 24 || right > 79) return console_print(p, "MAKE_VERT_MENU -- Menu won't fit");
  p.ui.menus[static_cast<std::size_t>(number)] = MenuRecord{count, &names};
  MAKE_WINDOW(p, number, top, left, bottom, right, frame_style, frame_attr, fill_attr, highlight_attr);
}

int open_window(Program& p, int number) {
  if (number < 0 || number >= MAX_WINDOWS) return -1;
  WindowRecord& w = p.ui.windows[static_cast<std::size_t>(number)];
  if (!w.created) return -1;
  if (!w.open) {
    std::size_t i = 0;
    for (int r = w.top; r <= w.bottom; ++r)
      for (int c = w.left; c <= w.right; ++c) {
        w.save_buffer[i++] = char_at(p, r, c);
        w.save_buffer[i++] = attr_at(p, r, c);
      }
    w.open = true;
  }
  fill_area(p, w.top, w.left, w.bottom, w.right, w.fill_attr);
  if (w.frame_style != 0) return draw_box(p, w.top, w.left, w.bottom, w.right, w.frame_style, w.frame_attr);
  return 0;
}

// Putting back a window that was never opened would paint an empty buffer over the screen,
// so only open windows are restored.
void close_window(Program& p, int number) {
  if (number < 0 || number >= MAX_WINDOWS) return;
  WindowRecord& w = p.ui.windows[static_cast<std::size_t>(number)];
  if (!w.open) return;
  w.open = false;
  platform::TextMemory& mem = p.platform.video.text_memory();
  std::size_t i = 0;
  for (int r = w.top; r <= w.bottom; ++r)
    for (int c = w.left; c <= w.right; ++c) {
      const std::size_t at = static_cast<std::size_t>((r * TEXT_COLUMNS + c) * 2);
      mem[at] = w.save_buffer[i++];
      mem[at + 1] = w.save_buffer[i++];
    }
}

void draw_menu_names(Program& p, int number) {
  if (number < 0 || number >= MAX_MENUS) return;
  const MenuRecord& m = p.ui.menus[static_cast<std::size_t>(number)];
  const WindowRecord& w = p.ui.windows[static_cast<std::size_t>(number)];
  if (!m.names) return;
  for (int i = 0; i < m.count; ++i)
    put_string(p, w.top + 1 + i, w.left + 2, (*m.names)[static_cast<std::size_t>(i)], w.fill_attr);
}

int menu_help_topic(int menu_number) {
  switch (menu_number) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    case 3: return 4;
    case 4: return 21;
    case 5: return 5;
    case 8: return 23;
    case 9: return 24;
    default: return -1;
  }
}

KeyCode run_menu(Program& p, int number, int& row) {
  const WindowRecord& w = p.ui.windows[static_cast<std::size_t>(std::clamp(number, 0, MAX_WINDOWS - 1))];
  const int rows = w.bottom - w.top - 1;
  const int width = w.right - w.left - 1;
  if (row < 0 || row >= rows) return -1;
  for (;;) {
    set_attr_run(p, w.top + 1 + row, w.left + 1, width, w.highlight_attr);
    const KeyCode k = read_menu_key(p);
    switch (k) {
      case KEY_ENTER: case KEY_ESCAPE: case KEY_LEFT: case KEY_RIGHT:
        return k;
      case KEY_F1:
        if (int topic = menu_help_topic(number); topic >= 0) show_help(p, topic);
        break;
      case KEY_HOME: case KEY_UP: case KEY_END: case KEY_DOWN:
        set_attr_run(p, w.top + 1 + row, w.left + 1, width, w.fill_attr);
        row = k == KEY_HOME ? 0 : k == KEY_UP ? row - 1 : k == KEY_END ? rows - 1 : row + 1;
        break;
      default:
        if (is_menu_accelerator(k)) return k;
        beep(p);
    }
    row = std::clamp(row, 0, rows - 1);
  }
}

int highlight_menu_row(Program& p, int number, int row) {
  const WindowRecord& w = p.ui.windows[static_cast<std::size_t>(std::clamp(number, 0, MAX_WINDOWS - 1))];
  if (row < 0 || row >= w.bottom - w.top - 1) return -1;
  set_attr_run(p, w.top + 1 + row, w.left + 1, w.right - w.left - 1, w.highlight_attr);
  return 0;
}

KeyCode run_list(Program& p, int number, int& row, int step, int pass_through, bool keypad_as_cursor) {
  const WindowRecord& w = p.ui.windows[static_cast<std::size_t>(std::clamp(number, 0, MAX_WINDOWS - 1))];
  int rows = w.bottom - w.top - 1;
  const int width = w.right - w.left - 1;
  if (row < 0 || row >= rows) return -1;
  if (w.row_limit > 0 && w.row_limit < rows) rows = w.row_limit;
  if (step != 0) {
    set_attr_run(p, w.top + 1 + row, w.left + 1, width, w.fill_attr);
    row += step;
  }
  for (;;) {
    set_attr_run(p, w.top + 1 + row, w.left + 1, width, w.highlight_attr);
    KeyCode k = read_key(p);
    if (keypad_as_cursor && numlock_on(p)) k = keypad_to_cursor(k);
    switch (k) {
      case KEY_ENTER: case KEY_ESCAPE: case KEY_DELETE: case KEY_F1: case KEY_HOME: case KEY_PGUP:
      case KEY_LEFT: case KEY_RIGHT: case KEY_END: case KEY_PGDN:
        return k;
      case KEY_UP: case KEY_DOWN: {
        set_attr_run(p, w.top + 1 + row, w.left + 1, width, w.fill_attr);
        const int wanted = row + (k == KEY_UP ? -1 : 1);
        row = std::clamp(wanted, 0, rows - 1);
        if (pass_through == 1 && row != wanted) return k;
        break;
      }
      default:
        if (pass_through == 1) return k;
        beep(p);
    }
  }
}

void show_status_line(Program& p, std::string& text, int attr) {
  if (text.size() < 5) {
    fill_area(p, 24, 0, 24, 79, 7);
    return;
  }
  if (text.size() > 80) text.resize(80);
  fill_area(p, 24, 0, 24, 79, attr);
  put_string(p, 24, (80 - static_cast<int>(text.size())) / 2, text, attr);
}

void show_status_line(Program& p, std::string_view text, int attr) {
  std::string copy(text);
  show_status_line(p, copy, attr);
}

void show_status_hint(Program& p, int mode) {
  if (mode == 0) show_status_line(p, std::string_view("Use: Arrow Keys to Move, Enter Key to Select, F1 for Help"), 79);
  if (mode == 1) show_status_line(p, std::string_view("Arrow Keys Move, Enter Key Selects, ESCape to prev menu, F1 for Help"), 79);
}

void show_error_code_dialog(Program& p, int window_number, int code) {
  set_cursor_visible(p, 0);
  open_window(p, window_number);
  put_string(p, 20, 27, code == 1 ? "  Buffer not large enough to display image.  " : "", 79);
  put_string(p, 21, 27, "  Contact HBX Technical Support - Error Code " + std::to_string(code) + "  ", 79);
  put_string(p, 23, 27, " ESCAPE back to program ", 79);
  while (read_key(p) != KEY_ESCAPE) beep(p);
  close_window(p, window_number);
}

}  // namespace qf
