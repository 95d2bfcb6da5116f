#include "ui/keys.h"

#include "shell/program.h"

namespace qf {

KeyCode read_key(Program& p) {
  int c = read_raw_char(p);
  if (c != 0) return c;
  int scan = read_raw_char(p);
  return scan == 83 ? KEY_DELETE : KEY_EXTENDED + scan;
}

int read_raw_char(Program& p) { return p.platform.keyboard.read_char(); }

bool key_waiting(Program& p) { return p.platform.keyboard.scan_pending() || p.platform.keyboard.key_waiting(); }

bool numlock_on(Program& p) { return p.platform.keyboard.numlock_on(); }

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

KeyCode read_menu_key(Program& p) {
  KeyCode k = read_key(p);
  return numlock_on(p) ? keypad_to_cursor(k) : k;
}

bool is_menu_accelerator(KeyCode k) {
  switch (k) {
    case 'B': case 'C': case 'D': case 'E': case 'P': case 'S':
    case 'b': case 'c': case 'd': case 'e': case 'p': case 's':
    case KEY_ALT_E: case KEY_ALT_P: case KEY_ALT_S: case KEY_ALT_D:
    case KEY_ALT_X: case KEY_ALT_C: case KEY_ALT_B:
      return true;
    default:
      return false;
  }
}

}  // namespace qf
