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
    BiosKey key = wait_key();
    if (key.ch == 0) {
      pending_scan_ = key.scan;
      return 0;
    }
    return key.ch;
  }
  bool scan_pending() const { return pending_scan_ >= 0; }

 private:
  int pending_scan_ = -1;
};

}  // namespace qf::platform
