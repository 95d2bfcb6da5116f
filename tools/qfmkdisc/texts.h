// The disc's own texts in its root: the help file, the message file, the disclaimer,
// the publisher's screen and the two menu-name files. Every text file is written with
// CR LF line ends, in the disc's character set.
#pragma once

#include <string>
#include <vector>

#include "tools/qfmkdisc/source.h"

namespace qfmkdisc {

// help.txt: "@topic N" starts topic N (0-24); its lines follow, at most 63 characters
// each; a page holds 8 lines and "@page" starts the next one early (at most 15 pages).
// Written as the program's helptext file (format/help_format.h).
bool build_help_file(const SourceFile& source, std::string& out, std::string& error);

// messages.txt: "@welcome" (at most 23 lines), "@banner" (one line) and "@exit" (at most
// 11 lines), each line at most 79 characters. Written as the msgtext file: blocks 0, 1
// and 2 (format/help_format.h).
bool build_message_file(const SourceFile& source, std::string& out, std::string& error);

// A plain text shown as it stands: at most `max_lines` lines of `max_width` characters.
bool build_screen_text(const SourceFile& source, std::size_t max_lines, std::size_t max_width,
                       std::string& out, std::string& error);

// search.dat and browse.dat: one name a line.
std::string menu_file(const std::vector<std::string>& names);

}  // namespace qfmkdisc
