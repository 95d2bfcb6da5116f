#pragma once
// The characters a terminal sends, made into BIOS keys. A terminal sends Alt with a key as
// Escape and then the key, and a function key as Escape and a sequence; what follows an
// Escape within the escape delay belongs to it, what comes later is a key of its own:
//
//   Esc a ... Esc z, Esc A ... Esc Z    Alt-A ... Alt-Z
//   Esc 1 ... Esc 9, Esc 0              F1 ... F9, F10 (for keyboards and desktops without
//                                       free function keys)
//   Esc ! @ # $ % ^ & * ( )             Shift-F1 ... Shift-F10 (Alt with a shifted digit on
//                                       a US keyboard: Alt-# is Shift-F3, Alt-) Shift-F10)
//   Esc O P ... Esc O S                 F1 ... F4 (PF1 ... PF4 of a VT100-type terminal)
//   Esc [ ... final                     the function, cursor and editing keys that xterm-type
//                                       terminals send, for terminals whose description
//                                       lacks them; other sequences are passed over whole
//   Esc [ < b ; x ; y M                 the mouse in xterm's SGR form: a press of the first
//                                       button (b 0) or a turn of the wheel (b 64 up, 65
//                                       down) at column x, row y (from 1); releases, other
//                                       buttons and moves are passed over
//   Esc _ ... Esc \ (or BEL)            an application string: a terminal's answer to a
//                                       query that came late, passed over whole (Esc _
//                                       alone is Escape and "_" as typed)
//
// Time is given by the caller in milliseconds, so that the delay can be tested exactly.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace qf::platform {

// A key, or a mouse event with its place.
struct TerminalInput {
  BiosKey key;
  MousePlace mouse{};
  TerminalInput(BiosKey k) : key(k) {}  // NOLINT: a key is an input
  TerminalInput(BiosKey k, MousePlace at) : key(k), mouse(at) {}
  friend bool operator==(const TerminalInput&, const TerminalInput&) = default;
};

class TerminalKeyDecoder {
 public:
  static constexpr int ESCAPE_DELAY_MS = 25;
  explicit TerminalKeyDecoder(int escape_delay_ms = ESCAPE_DELAY_MS) : delay_ms_(escape_delay_ms) {}

  // A character (Unicode) read at now_ms: the keys it completes, in order.
  std::vector<TerminalInput> character(char32_t ch, long now_ms);
  // A key the terminal library has recognised itself: a pending Escape is a key of its own.
  std::vector<TerminalInput> key(TerminalInput k);
  // How many milliseconds from now_ms the decoder waits for the rest of an Escape sequence
  // (0: it is due now); -1 when it waits for nothing.
  int wait_ms(long now_ms) const;
  // Nothing more came: once the delay is over, the Escape (and what it has gathered) is keys.
  std::vector<TerminalInput> time_passed(long now_ms);

 private:
  enum class State { idle, escape, csi, ss3, string };
  std::vector<TerminalInput> flush();
  std::vector<TerminalInput> finish_sequence(char final_byte);

  int delay_ms_;
  State state_ = State::idle;
  long last_ms_ = 0;       // when the last character of a pending sequence came
  std::string gathered_;   // the parameters of a sequence so far
  std::size_t string_length_ = 0;  // the characters of an application string so far
  bool string_escape_ = false;     // its last character was an Escape (of its end, ESC \)
};

// A character typed without Escape: its key, or none (a character code page 437 lacks).
bool plain_key(char32_t ch, BiosKey& key);

}  // namespace qf::platform
