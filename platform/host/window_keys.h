#pragma once
// Keys pressed in a desktop window made into BIOS keys, as a PC keyboard gives them:
//   F1 ... F10                     alone, with Shift, Ctrl or Alt (Alt first, then Ctrl, then
//                                  Shift, as the BIOS looks at them)
//   Alt with a letter              Alt-A ... Alt-Z (the left Alt key: the right one is AltGr
//                                  on many layouts)
//   Alt with a digit               F1 ... F9, F10 for 0, and with Shift Shift-F1 ... Shift-F10,
//                                  as in the terminal
//   Ctrl with a letter             its control character (Ctrl-C ends the run as Ctrl-Break)
//   the keypad                     digits with Num Lock on, else the cursor keys it is marked with
//   Enter, Escape, Tab, Backspace and the cursor and editing keys
// Other characters come as the text they type. A key press that gave a key is not typed again
// by the text the window sends with it.
#include <vector>

#include "platform/host/desktop_window.h"
#include "platform/keyboard.h"

namespace qf::platform {

// The BIOS key of a key press, for the keys that do not come as text ({0, 0}: none).
BiosKey bios_key_for(int sdl_keycode, int sdl_modifiers);

// Whether the press is Alt with Enter: the window's full screen on and off.
bool is_full_screen_key(int sdl_keycode, int sdl_modifiers);

class WindowKeyDecoder {
 public:
  // The keys of a key press or of typed text (other input gives none).
  std::vector<BiosKey> take(const WindowInput& in);

 private:
  bool drop_text_ = false;  // the last press gave a key: the text that comes with it is not typed
};

}  // namespace qf::platform
