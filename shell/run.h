#pragma once
// The program from start-up to exit.
#include <string>
#include <vector>

#include "platform/platform.h"

namespace qf {

struct Program;

// Runs the program on a platform with its command line (arguments after the program name)
// and returns the exit code.
int run_program(platform::Platform& platform, const std::vector<std::string>& args);
int run_program(Program& p, const std::vector<std::string>& args);

// The fixed menus and windows, made once the menu names are read (test fixtures make them so too).
void create_menus_and_windows(Program& p);

}  // namespace qf
