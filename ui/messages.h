#pragma once
// The message file `msgtext.` in the disc's root: numbered blocks that replace built-in texts.
// Its grammar and its blocks are in format/help_format.h.
#include <string>
#include <string_view>
#include <vector>

#include "format/help_format.h"

namespace qf {

struct Screen;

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

}  // namespace qf
