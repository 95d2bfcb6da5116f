#pragma once
// Screen primitives: characters and attributes written straight into display memory, frames,
// the cursor, the speaker and the tick clock. Coordinates are absolute: rows 0-24, columns 0-79.
#include <cstdint>
#include <string_view>

namespace qf {

struct Program;

inline constexpr int TEXT_ROWS = 25;
inline constexpr int TEXT_COLUMNS = 80;

void fill_area(Program& p, int top, int left, int bottom, int right, int attr);
int set_cursor(Program& p, int row, int column);
int set_attr_run(Program& p, int row, int column, int length, int attr);
int put_char(Program& p, int row, int column, std::uint8_t ch, int attr);
void put_string(Program& p, int row, int column, std::string_view text, int attr);
int draw_box(Program& p, int top, int left, int bottom, int right, int style, int attr);

void get_cursor_shape(Program& p, std::uint8_t& start, std::uint8_t& end);
void set_cursor_shape(Program& p, std::uint8_t start, std::uint8_t end);
void set_cursor_visible(Program& p, int on);
int get_display_mode(Program& p);
void set_display_mode(Program& p, int mode);

bool select_drive(Program& p, int drive_number);

// A tone; beep(p) is the error sound, 200 Hz for one tick.
void beep(Program& p, int frequency = 200, int ticks = 1);
std::uint32_t read_ticks(Program& p);
void delay_ticks(Program& p, std::uint32_t n);

// Console output (teletype at the cursor once the screen is the program's).
void console_print(Program& p, std::string_view text);

// What a cell holds, for readers of the screen such as window save buffers.
std::uint8_t char_at(Program& p, int row, int column);
std::uint8_t attr_at(Program& p, int row, int column);

}  // namespace qf
