#include "ui/keys.h"

#include <cstdint>
#include <iterator>

#include "ui/screen.h"


namespace qf {

KeyCode read_input(Screen& s) {
  for (;;) {
    const int c = read_raw_char(s);
    if (c != 0) return c;
    const KeyCode k = key_code(platform::BiosKey{0, static_cast<std::uint8_t>(read_raw_char(s))});
    if (k != KEY_WINDOW_CLOSE || !s.on_window_close) return k;
    s.on_window_close();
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
  for (std::size_t i = 0; i < std::size(MENU_ACCELERATORS); ++i) {
    const MenuAccelerator& a = MENU_ACCELERATORS[i];
    if (k == a.letter || k == a.letter - 'A' + 'a' || k == a.alt || k == KEY_BAR_CLICK + static_cast<int>(i))
      return static_cast<BarItem>(i);
  }
  return std::nullopt;
}

bool is_menu_accelerator(KeyCode k) { return k == KEY_ALT_X || menu_accelerator_item(k).has_value(); }

}  // namespace qf
