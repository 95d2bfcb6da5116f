/*
 * Turns the keyboard's characters into KeyCodes and sorts out mouse events. read_input does the
 * waiting; read_key drops its mouse events, and read_menu_key then maps keypad digits. The close
 * button and clicks on status line hints are dealt with inside read_input, so the callers of all
 * three get the same behaviour without code of their own.
 */
#include "ui/keys.h"

#include <cstdint>
#include <iterator>
#include <string>

#include "ui/screen.h"


namespace qf {

// In "F1-?, F7 Print" column 9 lies in the part after the comma, which trims to "F7 Print" and
// gives KEY_F7. Column 5, the blank before it, gives 0.
KeyCode status_hint_key(std::string_view line, int column) {
  if (column < 0 || static_cast<std::size_t>(column) >= line.size()) return 0;
  const std::size_t at = static_cast<std::size_t>(column);
  if (line[at] == ',') return 0;
  // The part of the line between commas, without the blanks around it, that holds the column.
  std::size_t start = line.rfind(',', at);
  start = start == std::string_view::npos ? 0 : start + 1;
  std::size_t end = line.find(',', at);
  if (end == std::string_view::npos) end = line.size();
  start = line.find_first_not_of(' ', start);
  end = line.find_last_not_of(' ', end - 1) + 1;
  // When a part is all blanks, the search for start runs beyond it, so the column lies before
  // start and names no key.
  if (start == std::string_view::npos || at < start || at >= end) return 0;
  const std::string_view hint = line.substr(start, end - start);
  if (hint.starts_with("ESC")) return KEY_ESCAPE;
  if (hint.size() < 2 || hint[0] != 'F' || hint[1] < '1' || hint[1] > '9') return 0;
  int n = hint[1] - '0';
  std::size_t name_end = 2;
  if (n == 1 && hint.size() > 2 && hint[2] == '0') n = 10, name_end = 3;
  // "F1" must end there: "F1x" names no key.
  if (name_end < hint.size() && hint[name_end] != ' ' && hint[name_end] != '-') return 0;
  // The BIOS scan codes of F1 to F10 follow one another without a gap, so F7 is KEY_F1 + 6.
  return KEY_F1 + n - 1;
}

KeyCode read_input(Screen& s) {
  for (;;) {
    const int c = read_raw_char(s);
    if (c != 0) return c;
    // A 0 announces an extended key, so the second read fetches its scan code; left unread, that
    // code would pass for a character next time.
    const KeyCode k = key_code(platform::BiosKey{0, static_cast<std::uint8_t>(read_raw_char(s))});
    if (k == KEY_WINDOW_CLOSE && s.on_window_close) {
      s.on_window_close();
      continue;
    }
    if (k == KEY_MOUSE_CLICK && mouse_place(s).row == STATUS_LINE_ROW) {
      std::string line;
      // The line is read back from the screen, so a click answers to the hints shown at that
      // moment, whichever screen put them there.
      for (int column = 0; column < TEXT_COLUMNS; ++column) line.push_back(static_cast<char>(char_at(s, STATUS_LINE_ROW, column)));
      if (const KeyCode hinted = status_hint_key(line, mouse_place(s).column); hinted != 0) return hinted;
    }
    return k;
  }
}

KeyCode read_key(Screen& s) {
  for (;;)
    if (const KeyCode k = read_input(s); !is_mouse_code(k)) return k;
}

platform::MousePlace mouse_place(Screen& s) { return s.platform.keyboard.mouse_place(); }

int read_raw_char(Screen& s) { return s.platform.keyboard.read_char(); }

bool key_waiting(Screen& s) { return s.platform.keyboard.key_waiting_past_mouse(); }

bool numlock_on(Screen& s) { return s.platform.keyboard.numlock_on(); }

KeyCode keypad_to_cursor(KeyCode k) {
  // 0 and 5 have no entry here and stay digits.
  switch (k) {
    case '1': return KEY_END;
    case '2': return KEY_DOWN;
    case '3': return KEY_PGDN;
    case '4': return KEY_LEFT;
    case '6': return KEY_RIGHT;
    case '7': return KEY_HOME;
    case '8': return KEY_UP;
    case '9': return KEY_PGUP;
    default: return k;
  }
}

KeyCode read_menu_key(Screen& s) {
  KeyCode k = read_key(s);
  return numlock_on(s) ? keypad_to_cursor(k) : k;
}

std::optional<BarItem> menu_accelerator_item(KeyCode k) {
  // The position in the table is also the BarItem value, so the table must keep the bar's order.
  // Position 2 answers to 'C', 'c', Alt-C and 1302, and gives BarItem::contents.
  for (std::size_t i = 0; i < std::size(MENU_ACCELERATORS); ++i) {
    const MenuAccelerator& a = MENU_ACCELERATORS[i];
    if (k == a.letter || k == a.letter - 'A' + 'a' || k == a.alt || k == KEY_BAR_CLICK + static_cast<int>(i))
      return static_cast<BarItem>(i);
  }
  return std::nullopt;
}

bool is_menu_accelerator(KeyCode k) { return k == KEY_ALT_X || menu_accelerator_item(k).has_value(); }

}  // namespace qf
