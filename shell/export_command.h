#pragma once
// qf export: a disc's databases as a static website, Markdown files or JSON Lines.
#include <string>
#include <vector>

#include "shell/tool_disc.h"

namespace qf {

ToolOutput run_export_command(const std::vector<std::string>& args, const ToolHost& host);
std::string export_command_usage();

}  // namespace qf
