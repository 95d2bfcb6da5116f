#pragma once
// Screen primitives: characters and attributes written straight into display memory, frames,
// the cursor, the speaker and the tick clock. Coordinates are absolute: rows 0-24, columns 0-79.
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/platform.h"
#include "ui/help_state.h"
#include "ui/ui_state.h"

namespace qf {

// What the text user interface works with: the machine (screen, keyboard, clock, speaker,
// files), the window table, and the help and message files.
struct Screen {
  platform::Platform& platform;
  UiState& ui;
  HelpState& help;
  MessageState& messages;
  // What the window's close button does where a key is read (the run's exit question).
  std::function<void()> on_window_close;
};

inline constexpr int TEXT_ROWS = 25;
inline constexpr int TEXT_COLUMNS = 80;
// The row of the status line, where the screens show their keys and their messages.
inline constexpr int STATUS_LINE_ROW = 24;

void fill_area(Screen& s, int top, int left, int bottom, int right, int attr);
int set_cursor(Screen& s, int row, int column);
int set_attr_run(Screen& s, int row, int column, int length, int attr);
int put_char(Screen& s, int row, int column, std::uint8_t ch, int attr);
void put_string(Screen& s, int row, int column, std::string_view text, int attr);
int draw_box(Screen& s, int top, int left, int bottom, int right, int style, int attr);

void get_cursor_shape(Screen& s, std::uint8_t& start, std::uint8_t& end);
void set_cursor_shape(Screen& s, std::uint8_t start, std::uint8_t end);
void set_cursor_visible(Screen& s, int on);
int get_display_mode(Screen& s);
void set_display_mode(Screen& s, int mode);

bool select_drive(Screen& s, int drive_number);

// A tone; beep(p) is the error sound, 200 Hz for one tick.
void beep(Screen& s, int frequency = 200, int ticks = 1);
std::uint32_t read_ticks(Screen& s);
void delay_ticks(Screen& s, std::uint32_t n);

// Console output (teletype at the cursor once the screen is the program's).
void console_print(Screen& s, std::string_view text);

// What a cell holds, for readers of the screen such as window save buffers.
std::uint8_t char_at(Screen& s, int row, int column);
std::uint8_t attr_at(Screen& s, int row, int column);

}  // namespace qf
