#pragma once
// The message file `msgtext.` in the disc's root: numbered blocks that replace built-in texts.
//
// A block begins with a marker line "#M<number>"; blocks are numbered in the order of their
// markers, from 0 (the number written in the marker is not used). Its text is the lines up to
// the next line beginning with "#". A "#" line whose third character is "E" ends the file.
// Block 0 is the welcome screen, block 1 the banner of printouts and copies, block 2 the
// exit notice.
#include <string>
#include <string_view>
#include <vector>

namespace qf {

struct Screen;

inline constexpr int MESSAGE_WELCOME = 0;
inline constexpr int MESSAGE_BANNER = 1;
inline constexpr int MESSAGE_EXIT = 2;
inline constexpr int MESSAGE_LINE_MAX = 80;

// Opens the message file and finds its blocks; a missing file leaves no blocks.
void load_message_index(Screen& s, char disc_drive_letter);
void close_messages(Screen& s);

// Reads up to max_lines lines of a block, each with its line end as the file has it. False when
// the file has no such block or it cannot be reached.
bool read_message_block(Screen& s, int block, int max_lines, std::vector<std::string>& lines);

// The line that heads every printout and copy to a file: the first line of block 1 with the
// line end it has in the file, or the built-in banner, which has none.
std::string get_banner_line(Screen& s);

// The built-in banner: 70 characters.
std::string built_in_banner();

// Reads a marker line "#<kind><n> <n> ..." as the C library's scanf would: returns how many of
// the wanted numbers it yields (blanks may precede each number, which may carry a sign).
int scan_marker(std::string_view line, char kind, int wanted, int* numbers);
// A "#" line whose third character is "E": the end of a help or message file.
bool is_end_marker(std::string_view line);

}  // namespace qf
