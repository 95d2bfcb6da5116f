#pragma once
// The commands that search, read and export a disc from the shell: qf search, qf show, qf list
// and qf export.
#include <string>
#include <vector>

#include "shell/tool_disc.h"

namespace qf {

// Whether the command line names one of the commands (its first argument).
bool is_tool_command(const std::vector<std::string>& args);
// Runs the command the first argument names, on the rest.
ToolOutput run_tool_command(const std::vector<std::string>& args, const ToolHost& host);

}  // namespace qf
