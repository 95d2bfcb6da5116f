#pragma once
// The 80 x 25 text screen shown in a terminal through ncursesw, and keys read from it as BIOS
// keys. Started when the program takes the screen over (or first waits for a key); on the way
// out the terminal is restored and the last screen is printed into it.
//
// A terminal whose kind (TERM) has no description here runs on the nearest one there is (see
// platform/host/terminal_description.h), and says so on the way out; one that cannot place its cursor ends
// the run with a message. While the terminal is smaller than 80 x 25 it shows what it needs
// and how to leave, and takes no key but those that leave: q, Escape and Ctrl-C.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/host_terminal_keys.h"
#include "platform/host/terminal_picture.h"
#include "platform/keyboard.h"
#include "platform/video.h"

namespace qf::platform {

class HostTerminal {
 public:
  // `mouse`: the terminal reports the first button and the wheel (where it can).
  explicit HostTerminal(TextVideo& video, bool mouse = true) : video_(video), mouse_(mouse) {}
  ~HostTerminal();
  HostTerminal(const HostTerminal&) = delete;
  HostTerminal& operator=(const HostTerminal&) = delete;

  void start();
  void stop();
  // Shows what changed; throws RunEnded when a signal asked the program to end.
  void flush_and_check();
  bool key_waiting();
  BiosKey wait_key();
  // Where the mouse event that wait_key returned last happened.
  MousePlace mouse_place() const { return mouse_place_; }
  void bell();
  void set_break_enabled(bool enabled) { break_enabled_ = enabled; }
  // A picture in the terminal in place of the text screen: `draw` gives the bytes that draw it
  // at the terminal's size, now and again whenever the size changes (each call draws over the
  // last); `erase` the bytes that take it off. Then the text screen again, exactly as it
  // stands.
  using PictureDrawing = std::function<std::string(const TerminalSize&)>;
  void show_picture(PictureDrawing draw, std::string erase);
  void end_picture();
  // What the terminal can show a figure with: its colours, and its answers to the queries
  // (asked once, the first time).
  TerminalAbilities abilities();
  // The terminal's size in cells, and a cell's size in pixels where the terminal tells.
  TerminalSize size();

 private:
  // How a code page 437 character is shown in this terminal and locale.
  struct Glyph {
    wchar_t wide = L' ';         // the Unicode character, when the locale can show it
    unsigned long line_art = 0;  // else the terminal's line-drawing character (an ncurses chtype)
  };

  bool read_one(TerminalInput& key, int timeout_ms);
  bool wait_for_input(int timeout_ms);
  void draw();
  void draw_cell(int row, int column, std::uint8_t ch, std::uint8_t attr);
  void draw_too_small();
  void draw_picture();
  void show_cursor(int mode);
  short colour_pair(int fg, int bg);
  void choose_glyphs();
  bool too_small() const;

  TextVideo& video_;
  bool started_ = false;
  bool break_enabled_ = true;
  bool picture_ = false;  // a picture covers the text screen
  PictureDrawing picture_drawing_;
  std::string picture_erase_;
  void* screen_ = nullptr;  // the ncurses screen (a SCREEN*)
  std::string fallback_note_;  // said on the way out when the terminal ran on another's description
  bool line_art_ = true;       // the description's line-drawing characters can be used
  std::deque<TerminalInput> keys_;  // decoded, not yet read
  bool mouse_ = true;
  MousePlace mouse_place_{};
  TerminalKeyDecoder decoder_;
  TextMemory shown_{};
  bool shown_valid_ = false;
  int shown_cursor_row_ = -1, shown_cursor_col_ = -1, shown_cursor_mode_ = -1;
  int colours_ = 0;  // 0 (monochrome), 8 or 16
  bool utf8_ = true;
  std::array<Glyph, 256> glyphs_{};
  std::array<short, 256> pairs_{};  // colour pair of (foreground, background), 0 until made
  short next_pair_ = 1;
  std::optional<TerminalAbilities> abilities_;
  int empty_reads_ = 0;  // input said ready but held nothing: a terminal that has gone
};

// The "terminal too small" notice broken into lines of at most `width` characters, words kept
// whole where they fit.
std::vector<std::string> wrap_words(std::string_view text, int width);


}  // namespace qf::platform
