#pragma once
// Context help on F1, from the help file `helptext.`, whose grammar is in format/help_format.h.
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
