#pragma once
// Context help on F1, from the help file `helptext.`.
//
// The help file is text. A topic begins with a marker line "#H<topic> <pages>" (topics 0-24,
// at most 15 pages); the lines after it are its text, 8 lines a page. A text line is written
// as two characters of no meaning, the text, and a closing double quote:  " Search"  shows
// as two blanks and Search. A line beginning with "#" whose third character is "E" (such as
// "#HEND") ends the file.
#include <string_view>

#include "ui/help_topic.h"

namespace qf {

struct Screen;

// Opens the help file (in the start-up directory, else in the disc's root) and finds the
// topics: 0, or -1 when there is no help file or a marker line is malformed.
int load_help_index(Screen& s, std::string_view startup_directory, char disc_drive_letter);
// Shows a help topic in window 27 until Escape; without a help file, says so.
void show_help(Screen& s, HelpTopic topic);
void close_help(Screen& s);

}  // namespace qf
