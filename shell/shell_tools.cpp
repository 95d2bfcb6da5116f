#include "shell/shell_tools.h"

#include "shell/export_command.h"
#include "shell/search_command.h"
#include "shell/show_command.h"

namespace qf {

bool is_tool_command(const std::vector<std::string>& args) {
  return !args.empty() && (args[0] == "search" || args[0] == "show" || args[0] == "list" || args[0] == "export");
}

ToolOutput run_tool_command(const std::vector<std::string>& args, const ToolHost& host) {
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (args[0] == "search") return run_search_command(rest, host);
  if (args[0] == "show") return run_show_command(rest, host);
  if (args[0] == "export") return run_export_command(rest, host);
  return run_list_command(rest, host);
}

}  // namespace qf
