#pragma once
// The whole program in a window of its own on the desktop, in place of the terminal: the text
// screen drawn cell by cell in the VGA text font and colours (platform/text_render.h), with the
// attribute's blink and the cursor; while the display card is in a graphics mode, its frame,
// pixel for pixel; keys from the keyboard itself, the mouse on the text screen's cells, Alt+Enter
// for the full screen, and files dropped on the window. The window is the window module's.
#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/desktop_window.h"
#include "platform/host/host_terminal_keys.h"
#include "platform/host/window_keys.h"
#include "platform/text_render.h"

namespace qf::platform {

struct ProgramWindowOptions {
  bool aspect = false;  // the text screen at 4:3 as a monitor of the time showed it (else square pixels)
  bool mouse = true;    // clicks and the wheel reach the program
};

class ProgramWindow {
 public:
  // The window, shown at once in black; nothing, and why, when the desktop has no window for it.
  static std::unique_ptr<ProgramWindow> open(const ModuleFolders& modules, const ProgramWindowOptions& options,
                                             TextFont font, std::string& error);
  // The program's window in a window made otherwise (a test's).
  static std::unique_ptr<ProgramWindow> in(std::unique_ptr<DesktopWindow> window, const ProgramWindowOptions& options,
                                           TextFont font);

  // Shows the screen as it stands now: the card's frame while a graphics mode is on, else the
  // text screen with its blink and cursor at this moment. Drawn again only when it changed.
  void show(const TextVideo& video, const EmulatedVga& card);
  // Takes what was done in the window: whether a key or a mouse event now waits, and the next.
  bool input_waiting();
  bool next_input(TerminalInput& input);
  // Hands the program an input of the host's own (a dropped disc, once it is in the drive).
  void push_input(const TerminalInput& input) { inputs_.push_back(input); }
  // Waits until something is done in the window, at most that long.
  void wait_input(int milliseconds) { window_->wait_input(milliseconds); }
  // The path of a file dropped on the window since last asked.
  std::optional<std::filesystem::path> take_drop();
  bool numlock_on() const { return window_->numlock_on(); }

  // The cell (row and column) under a point of the window on the text screen; -1, -1 outside it.
  MousePlace cell_at(int x, int y) const;
  // The area the text screen takes at scale 1: 640 x 400, or 640 x 480 at 4:3.
  int text_area_height() const { return options_.aspect ? MONITOR_HEIGHT : TEXT_PIXEL_HEIGHT; }

 private:
  ProgramWindow(std::unique_ptr<DesktopWindow> window, const ProgramWindowOptions& options, TextFont font);
  void pump();

  std::unique_ptr<DesktopWindow> window_;
  ProgramWindowOptions options_;
  TextFont font_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  WindowKeyDecoder decoder_;
  std::deque<TerminalInput> inputs_;
  std::vector<WindowInput> taken_;
  std::deque<std::filesystem::path> drops_;
  // What the window shows: the text screen's cells, cursor and blink, or the card's frame.
  bool graphics_ = false;
  bool shown_any_ = false;
  TextMemory shown_cells_{};
  TextCursor shown_cursor_;
  BlinkPhase shown_phase_;
  Frame shown_frame_;
};

}  // namespace qf::platform
