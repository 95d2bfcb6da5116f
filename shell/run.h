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

}  // namespace qf
