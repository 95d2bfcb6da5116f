#pragma once
// Context help on F1 and the message file's blocks.
namespace qf {

struct Program;

// Shows a help topic in window 27 until Escape.
void show_help(Program& p, int topic);

}  // namespace qf
