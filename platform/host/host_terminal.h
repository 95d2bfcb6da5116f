#pragma once
// The 80 x 25 text screen shown in a terminal through ncursesw, and keys read from it as BIOS
// keys. Started when the program takes the screen over (or first waits for a key); on the way
// out the terminal is restored and the last screen is printed into it.
#include "platform/keyboard.h"
#include "platform/video.h"

namespace qf::platform {

class HostTerminal {
 public:
  explicit HostTerminal(TextVideo& video) : video_(video) {}
  ~HostTerminal();
  HostTerminal(const HostTerminal&) = delete;
  HostTerminal& operator=(const HostTerminal&) = delete;

  void start();
  void stop();
  // Shows what changed; throws RunEnded when a signal asked the program to end.
  void flush_and_check();
  bool key_waiting();
  BiosKey wait_key();
  void bell();
  void set_break_enabled(bool enabled) { break_enabled_ = enabled; }

 private:
  bool read_one(BiosKey& key, int timeout_ms);
  void draw();
  bool too_small() const;

  TextVideo& video_;
  bool started_ = false;
  bool break_enabled_ = true;
  bool have_pending_ = false;
  BiosKey pending_{};
  TextMemory shown_{};
  bool shown_valid_ = false;
  int shown_cursor_row_ = -1, shown_cursor_col_ = -1, shown_cursor_mode_ = -1;
  int colours_ = 8;
};

}  // namespace qf::platform
