#include "shell/shell_tools.h"

#include <algorithm>
#include <numeric>

#include "format/user_text.h"
#include "shell/export_command.h"
#include "shell/search_command.h"
#include "shell/show_command.h"

namespace qf {

namespace {

// The edits that make one word the other: a letter put in, taken out, changed, or two
// neighbours swapped ("serach" is one from "search").
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

}  // namespace

bool is_tool_command(const std::vector<std::string>& args) { return !args.empty() && !args[0].starts_with("-"); }

std::string unknown_command_message(std::string_view word) {
  // A word longer than any command is no slip of the fingers: it is not compared.
  std::string_view nearest;
  std::size_t best = 3;
  if (word.size() <= 12)
    for (const ToolCommand& c : TOOL_COMMANDS)
      if (const std::size_t d = edit_distance(word, c.name); d < best) {
        best = d;
        nearest = c.name;
      }
  std::string message = "unknown command '" + host_text(word) + "'";
  if (!nearest.empty()) return message + "; did you mean " + std::string(nearest) + "?";
  // A disc given without its option: a folder, an image file.
  if (word.find_first_of("/.") != std::string_view::npos)
    return message + "; to read a disc, give qf --disc " + host_text(word);
  std::string names;
  for (std::size_t i = 0; i < std::size(TOOL_COMMANDS); ++i)
    names += std::string(i == 0 ? "" : i + 1 == std::size(TOOL_COMMANDS) ? " and " : ", ") + std::string(TOOL_COMMANDS[i].name);
  return message + "; the commands are " + names + " (qf --help lists them and the options)";
}

ToolOutput run_tool_command(const std::vector<std::string>& args, const ToolHost& host) {
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (args[0] == "search") return run_search_command(rest, host);
  if (args[0] == "show") return run_show_command(rest, host);
  if (args[0] == "export") return run_export_command(rest, host);
  if (args[0] == "list") return run_list_command(rest, host);
  ToolOutput out;
  out.err = "qf: " + unknown_command_message(args[0]) + "\n";
  out.code = TOOL_USAGE_ERROR;
  return out;
}

}  // namespace qf
