#pragma once
// The help file `helptext.` and the message file `msgtext.`: text files of numbered parts
// found by their marker lines, read a line at a time (79 and 80 characters at most, the line
// end counted) and shown as they stand. The builder writes CR LF line ends.
//
// Help file (in the start-up folder, else in the disc's root):
//     help      := topic* end
//     topic     := "#H" number " " pages line-end text{...}
//     text      := any:2 shown '"' rest line-end   (shown as two blanks and what comes
//                                                    before the line's last double quote)
//     end       := "#" any "E" ...                  (any "#" line whose third character is
//                                                    "E": "#HEND")
// Topics are numbered 0 to 24; a topic has at most 15 pages of 8 text lines, a page ending
// early at a "#" line. The builder writes each text line as a blank, a double quote, at most
// 63 characters (the help window's width less the two blanks) and a closing double quote,
// and fills out every page but a topic's last.
//
// Message file (in the disc's root):
//     messages  := block* end
//     block     := "#M" number line-end line*       (a block's lines run to the next "#" line)
// Blocks are numbered by the order of their markers from 0 (the number written is not used);
// the program keeps at most 16. Block 0 is the welcome screen (at most 23 lines), block 1's
// first line the banner of printouts and copies, block 2 the exit notice (at most 11 lines);
// a line holds at most 79 characters. The builder writes "#M0", "#M1", "#M2" and "#MEND".
//
// Marker numbers are read as the C library's scanf reads them: blanks may precede each, and
// each may carry a sign.
#include <string>
#include <string_view>

namespace qf {

inline constexpr int HELP_TOPICS = 25;  // topic numbers 0-24
inline constexpr int HELP_MAX_PAGES = 15;
inline constexpr int HELP_PAGE_LINES = 8;
inline constexpr int HELP_LINE_MAX = 79;    // characters read of a line, its end counted
inline constexpr int HELP_TEXT_WIDTH = 63;  // characters the builder writes of a text line
inline constexpr int MESSAGE_BLOCKS_MAX = 16;
inline constexpr int MESSAGE_LINE_MAX = 80;
inline constexpr int MESSAGE_TEXT_WIDTH = 79;
inline constexpr int MESSAGE_WELCOME = 0;
inline constexpr int MESSAGE_BANNER = 1;
inline constexpr int MESSAGE_EXIT = 2;
inline constexpr int MESSAGE_WELCOME_LINES = 23;
inline constexpr int MESSAGE_EXIT_LINES = 11;

// Reads a marker line "#<kind><n> <n> ..." as the C library's scanf would: returns how many of
// the wanted numbers it yields (blanks may precede each number, which may carry a sign).
int scan_marker(std::string_view line, char kind, int wanted, int* numbers);
// A "#" line whose third character is "E": the end of a help or message file.
bool is_end_marker(std::string_view line);
// A help text line as shown: without its line end, cut before its last double quote, its first
// two characters blanked.
std::string help_text_line(std::string line);

// The lines the builder writes, with their CR LF.
std::string help_topic_marker(int topic, int pages);
std::string help_text_file_line(std::string_view text);
inline constexpr std::string_view HELP_END_MARKER = "#HEND\r\n";
std::string message_block_marker(int block);
inline constexpr std::string_view MESSAGE_END_MARKER = "#MEND\r\n";

}  // namespace qf
