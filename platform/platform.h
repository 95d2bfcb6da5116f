#pragma once
// The seam between the program and the machine it runs on. The program reaches the screen,
// keyboard, clock, speaker, files, CD-ROM drives and printers only through these interfaces;
// there is a host implementation (terminal, real clock, real files) and a headless one for
// tests and scripting.
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/cdrom.h"
#include "platform/clock.h"
#include "platform/display_adapter.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "platform/speaker.h"
#include "platform/video.h"

namespace qf::platform {

struct Platform {
  Video& video;
  Keyboard& keyboard;
  Clock& clock;
  Speaker& speaker;
  Dos& dos;
  CdRom& cdrom;
  Printer& printer;
  DisplayAdapter& adapter;
};

// Thrown by a keyboard when the run must end at once: the headless script is used up, the
// user pressed Ctrl-C (Ctrl-Break) on the host or the terminal went away, the screen is to be
// taken over with no terminal to take (or one that cannot show it), or the user left a
// terminal too small for the screen. It unwinds the whole run, destructors included. The
// program's own logic throws it once only: `closed`, when the window's close button has been
// answered yes wherever the program stood, for the run to end as Change/Exit ends it.
// `message` says why, for the user, where the reason is not plain (empty for Ctrl-C, the end
// of a script and the window closed).
struct RunEnded : std::runtime_error {
  enum class Why { script_used_up, interrupted, no_terminal, unusable_terminal, too_small, closed };
  explicit RunEnded(Why w, std::string text = {})
      : std::runtime_error(w == Why::interrupted      ? "interrupted"
                           : w == Why::script_used_up ? "script used up"
                           : w == Why::closed         ? "closed"
                                                      : text),
        why(w),
        message(std::move(text)) {}
  // The exit status of a run that ends so: 130 for Ctrl-C (and a terminal that went away), as
  // the shell gives a program that SIGINT ended; 2 for a terminal the screen cannot be shown
  // in; 1 for leaving a terminal that stayed too small; 0 for a window closed.
  int exit_status() const {
    switch (why) {
      case Why::interrupted: return 130;
      case Why::no_terminal: case Why::unusable_terminal: return 2;
      case Why::too_small: return 1;
      case Why::script_used_up: case Why::closed: return 0;
    }
    return 2;
  }
  Why why;
  std::string message;
};

}  // namespace qf::platform
