#pragma once
// The seam between the program and the machine it runs on. The program reaches the screen,
// keyboard, clock, speaker, files, CD-ROM drives and printers only through these interfaces;
// there is a host implementation (terminal, real clock, real files) and a headless one for
// tests and scripting.
#include <stdexcept>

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
// user pressed Ctrl-C (Ctrl-Break) on the host or the terminal went away, or the screen is to be
// taken over with no terminal to take. It unwinds the whole run, destructors included. The
// program's own logic throws it once only: `closed`, when the window's close button has been
// answered yes wherever the program stood, for the run to end as Change/Exit ends it.
struct RunEnded : std::runtime_error {
  enum class Why { script_used_up, interrupted, no_terminal, closed };
  explicit RunEnded(Why w)
      : std::runtime_error(w == Why::interrupted   ? "interrupted"
                           : w == Why::no_terminal ? "no terminal"
                           : w == Why::closed      ? "closed"
                                                   : "script used up"),
        why(w) {}
  Why why;
};

}  // namespace qf::platform
