#pragma once
// The commands that search, read and export a disc from the shell: qf search, qf show, qf list
// and qf export.
#include <string>
#include <string_view>
#include <vector>

#include "shell/tool_disc.h"

namespace qf {

// The commands, in the order qf --help lists them, each with what it does.
struct ToolCommand {
  std::string_view name;
  std::string_view summary;
};
inline constexpr ToolCommand TOOL_COMMANDS[] = {
    {"search", "search a database of a disc and list the titles found"},
    {"show", "print a document or a table of a disc, or its header's fields"},
    {"list", "list the databases of a disc and their contents"},
    {"export", "write a disc's documents out as a website, Markdown or JSON Lines"},
};

// Whether the command line names a command: its first argument is no option. (A word that
// names none is an unknown command, never the program's own argument.)
bool is_tool_command(const std::vector<std::string>& args);
// Runs the command the first argument names, on the rest; an unknown one is a usage error
// that names the nearest command.
ToolOutput run_tool_command(const std::vector<std::string>& args, const ToolHost& host);
// "unknown command 'serach'; did you mean search?", or the list of commands when none is near.
std::string unknown_command_message(std::string_view word);

}  // namespace qf
