#pragma once
// qf show: a document's text (or a table's) as the viewer lays it out, or its header fields;
// qf list: the disc's databases and their contents tree.
#include <string>
#include <vector>

#include "shell/tool_disc.h"

namespace qf {

ToolOutput run_show_command(const std::vector<std::string>& args, const ToolHost& host);
std::string show_command_usage();

ToolOutput run_list_command(const std::vector<std::string>& args, const ToolHost& host);
std::string list_command_usage();

}  // namespace qf
