#pragma once
// The commands that search and read a disc from the shell: qf search, qf show and qf list.
#include <string>
#include <vector>

#include "shell/tool_disc.h"

namespace qf {

// Whether the command line names one of the commands (its first argument).
bool is_tool_command(const std::vector<std::string>& args);
// Runs the command the first argument names, on the rest.
ToolOutput run_tool_command(const std::vector<std::string>& args, const ToolHost& host);

}  // namespace qf
