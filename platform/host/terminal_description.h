#pragma once
// Which terminal description the screen is drawn with. A terminal whose kind (TERM) this host
// has no description of, as one reached over SSH often is, is drawn as for the nearest kind
// the host has; a kind that cannot place its cursor cannot show the screen at all.
#include <functional>
#include <string>
#include <string_view>

namespace qf::platform {

struct TerminalDescription {
  bool found = false;         // the host has a description of that kind
  bool moves_cursor = false;  // and it can place the cursor
};

// What the host's terminal database says of the kind; nothing is written to the terminal.
TerminalDescription read_terminal_description(const std::string& name);

// The description a terminal of kind `term` runs on: its own when `known` says there is one,
// else the first of the fallbacks there is: the xterm family's for a kind that names xterm
// (xterm-kitty, xterm-ghostty), else plain ANSI; empty when there is none.
std::string terminal_description(std::string_view term, const std::function<bool(const std::string&)>& known);

}  // namespace qf::platform
