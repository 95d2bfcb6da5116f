#pragma once
// Keyboard as the BIOS and DOS deliver it.
#include <cstdint>

namespace qf::platform {

// A key as the BIOS reports it: the character (0 for an extended key) and the scan code.
struct BiosKey {
  std::uint8_t ch = 0;
  std::uint8_t scan = 0;
  friend bool operator==(const BiosKey&, const BiosKey&) = default;
};

// The mouse comes through the keyboard: a press of the first button or a turn of the wheel is
// a key of a scan code no keyboard sends, and the keyboard keeps where it happened (screen row
// and column) until the next mouse event is read. A disc dropped on the window (put in the
// drive) comes the same way, at no place, and is passed over alike by the screens that take
// no mouse.
inline constexpr std::uint8_t MOUSE_CLICK_SCAN = 0xF0;
inline constexpr std::uint8_t MOUSE_WHEEL_UP_SCAN = 0xF1;
inline constexpr std::uint8_t MOUSE_WHEEL_DOWN_SCAN = 0xF2;
inline constexpr std::uint8_t DISC_DROP_SCAN = 0xF3;
// The window's close button, a key of its own too (not one of the mouse's: every screen that
// reads keys meets it, and the exit question is asked there).
inline constexpr std::uint8_t WINDOW_CLOSE_SCAN = 0xF4;
constexpr bool is_mouse_key(BiosKey k) {
  return k.ch == 0 && k.scan >= MOUSE_CLICK_SCAN && k.scan <= DISC_DROP_SCAN;
}
struct MousePlace {
  int row = -1, column = -1;
  friend bool operator==(const MousePlace&, const MousePlace&) = default;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Is a key typed ahead and waiting? Never blocks.
  virtual bool key_waiting() = 0;
  // Waits for the next key.
  virtual BiosKey wait_key() = 0;
  virtual bool numlock_on() = 0;
  // Ctrl-Break / Ctrl-C ends the program unless a print run has switched it off.
  virtual void set_break_enabled(bool enabled) = 0;

  // DOS console input without echo: a character, or 0 followed by the scan code of an
  // extended key on the next call.
  int read_char() {
    if (pending_scan_ >= 0) {
      int scan = pending_scan_;
      pending_scan_ = -1;
      return scan;
    }
    BiosKey key = next_key();
    if (key.ch == 0) {
      pending_scan_ = key.scan;
      return 0;
    }
    return key.ch;
  }
  bool scan_pending() const { return pending_scan_ >= 0; }

  // Where the last mouse event read happened.
  MousePlace mouse_place() const { return mouse_; }
  // Mouse events typed ahead are dropped, up to the first key: true when a key is waiting.
  // (For the screens that take no mouse: a click there does nothing.)
  bool key_waiting_past_mouse() {
    for (;;) {
      if (pending_scan_ >= 0) return true;
      if (!peeked_ && !key_waiting()) return false;
      if (!peeked_) {
        peeked_key_ = take_key();
        peeked_ = true;
      }
      if (!is_mouse_key(peeked_key_)) return true;
      peeked_ = false;
    }
  }

 protected:
  // For an implementation's wait_key: the key of a mouse event, whose place is kept.
  BiosKey mouse_key(std::uint8_t scan, MousePlace at) {
    pending_mouse_ = at;
    return {0, scan};
  }

 private:
  BiosKey take_key() {
    BiosKey k = wait_key();
    if (is_mouse_key(k)) peeked_mouse_ = pending_mouse_;
    return k;
  }
  BiosKey next_key() {
    BiosKey k = peeked_ ? peeked_key_ : take_key();
    peeked_ = false;
    if (is_mouse_key(k)) mouse_ = peeked_mouse_;
    return k;
  }

  int pending_scan_ = -1;
  bool peeked_ = false;
  BiosKey peeked_key_{};
  MousePlace pending_mouse_{}, peeked_mouse_{}, mouse_{};
};

}  // namespace qf::platform
