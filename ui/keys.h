#pragma once
// Key codes: the character of a plain key, 1000 + the BIOS scan code of an extended key,
// 127 for Delete.
#include <optional>
#include <string_view>

#include "platform/key_names.h"
#include "ui/bar_item.h"
#include "ui/keypad_digits.h"

namespace qf {

struct Screen;

using KeyCode = int;

inline constexpr KeyCode KEY_EXTENDED = 1000;

// The code of a BIOS key: its character, 127 for Delete, 1000 + its scan code for the other
// extended keys.
constexpr KeyCode key_code(platform::BiosKey k) {
  if (k.ch != 0) return k.ch;
  return k.scan == platform::named_key("Delete").scan ? 127 : KEY_EXTENDED + k.scan;
}
consteval KeyCode key_code(std::string_view name) { return key_code(platform::named_key(name)); }

inline constexpr KeyCode KEY_BACKSPACE = key_code("Backspace");
inline constexpr KeyCode KEY_TAB = key_code("Tab");
inline constexpr KeyCode KEY_ENTER = key_code("Enter");
inline constexpr KeyCode KEY_ESCAPE = key_code("Esc");
inline constexpr KeyCode KEY_SPACE = key_code("Space");
inline constexpr KeyCode KEY_DELETE = key_code("Delete");
inline constexpr KeyCode KEY_SHIFT_TAB = key_code("Shift-Tab");
inline constexpr KeyCode KEY_ALT_E = key_code("Alt-E");
inline constexpr KeyCode KEY_ALT_P = key_code("Alt-P");
inline constexpr KeyCode KEY_ALT_S = key_code("Alt-S");
inline constexpr KeyCode KEY_ALT_D = key_code("Alt-D");
inline constexpr KeyCode KEY_ALT_X = key_code("Alt-X");
inline constexpr KeyCode KEY_ALT_C = key_code("Alt-C");
inline constexpr KeyCode KEY_ALT_B = key_code("Alt-B");
inline constexpr KeyCode KEY_F1 = key_code("F1");
inline constexpr KeyCode KEY_F2 = key_code("F2");
inline constexpr KeyCode KEY_F3 = key_code("F3");
inline constexpr KeyCode KEY_F4 = key_code("F4");
inline constexpr KeyCode KEY_F5 = key_code("F5");
inline constexpr KeyCode KEY_F6 = key_code("F6");
inline constexpr KeyCode KEY_F7 = key_code("F7");
inline constexpr KeyCode KEY_F8 = key_code("F8");
inline constexpr KeyCode KEY_F9 = key_code("F9");
inline constexpr KeyCode KEY_F10 = key_code("F10");
inline constexpr KeyCode KEY_HOME = key_code("Home");
inline constexpr KeyCode KEY_UP = key_code("Up");
inline constexpr KeyCode KEY_PGUP = key_code("PgUp");
inline constexpr KeyCode KEY_LEFT = key_code("Left");
inline constexpr KeyCode KEY_RIGHT = key_code("Right");
inline constexpr KeyCode KEY_END = key_code("End");
inline constexpr KeyCode KEY_DOWN = key_code("Down");
inline constexpr KeyCode KEY_PGDN = key_code("PgDn");
inline constexpr KeyCode KEY_INSERT = key_code("Insert");
inline constexpr KeyCode KEY_SHIFT_F1 = key_code("Shift-F1");
inline constexpr KeyCode KEY_SHIFT_F3 = key_code("Shift-F3");
inline constexpr KeyCode KEY_SHIFT_F10 = key_code("Shift-F10");
// The mouse, as the keyboard delivers it (where it happened: mouse_place).
inline constexpr KeyCode KEY_MOUSE_CLICK = KEY_EXTENDED + platform::MOUSE_CLICK_SCAN;
inline constexpr KeyCode KEY_WHEEL_UP = KEY_EXTENDED + platform::MOUSE_WHEEL_UP_SCAN;
inline constexpr KeyCode KEY_WHEEL_DOWN = KEY_EXTENDED + platform::MOUSE_WHEEL_DOWN_SCAN;
inline constexpr KeyCode KEY_DISC_DROP = KEY_EXTENDED + platform::DISC_DROP_SCAN;  // a disc dropped on the window
constexpr bool is_mouse_code(KeyCode k) { return k >= KEY_MOUSE_CLICK && k <= KEY_DISC_DROP; }
// The window's close button: read_input and read_key ask the run's question for it
// (Screen::on_window_close) and read on.
inline constexpr KeyCode KEY_WINDOW_CLOSE = KEY_EXTENDED + platform::WINDOW_CLOSE_SCAN;
// A click on the main bar's entry i (0-5) is KEY_BAR_CLICK + i, which names the entry as its
// accelerator does.
inline constexpr KeyCode KEY_BAR_CLICK = 1300;


// Waits for a key (DOS console input without echo). Never returns 0. Mouse events are passed
// over: a screen that does not answer the mouse does nothing on a click. A click on a key's
// hint in the status line (row 24) is that key, on every screen.
KeyCode read_key(Screen& s);
// The next key or mouse event, for the screens that answer the mouse.
KeyCode read_input(Screen& s);
// The key that the hint under `column` of a status line names, or 0. The hints are the
// line's parts between commas that begin with a function key or Escape ("F7 Print",
// "F1-?", "ESCape to prev menu").
KeyCode status_hint_key(std::string_view line, int column);
// Where the mouse event last read happened (screen row and column).
platform::MousePlace mouse_place(Screen& s);
// DOS console input without echo, one character: an extended key gives 0, then its scan code.
int read_raw_char(Screen& s);
// Is a key typed ahead? Mouse events typed ahead of it are dropped.
bool key_waiting(Screen& s);
bool numlock_on(Screen& s);
KeyCode keypad_to_cursor(KeyCode k);
// read_key, with the keypad digits turned into cursor keys while Num Lock is on.
KeyCode read_menu_key(Screen& s);

// The main bar's entries in bar order (Search, Browse, Contents, Database, Printer,
// Change/Exit), each named by a letter in either case and by its Alt key.
struct MenuAccelerator {
  char letter;
  KeyCode alt;
};
inline constexpr MenuAccelerator MENU_ACCELERATORS[BAR_ITEMS] = {
    {'S', KEY_ALT_S}, {'B', KEY_ALT_B}, {'C', KEY_ALT_C}, {'D', KEY_ALT_D}, {'P', KEY_ALT_P}, {'E', KEY_ALT_E},
};
// The bar entry a key names, if any.
std::optional<BarItem> menu_accelerator_item(KeyCode k);
// A key that menu loops hand back to the main bar: an entry's accelerator or Alt-X.
bool is_menu_accelerator(KeyCode k);

}  // namespace qf
