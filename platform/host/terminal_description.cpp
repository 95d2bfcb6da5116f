/*
 * Looks up a terminal kind in the terminfo database, and separately chooses the kind to draw for
 * by asking the caller's check.
 */
#include "platform/host/terminal_description.h"

#include <unistd.h>
#include <vector>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace qf::platform {

TerminalDescription read_terminal_description(const std::string& name) {
  TerminalDescription d;
  int error = 0;
  // Given an error pointer, setupterm() returns on failure; with a null one it would print a
  // message and exit the program.
  if (name.empty() || setupterm(const_cast<char*>(name.c_str()), STDOUT_FILENO, &error) != OK) return d;
  d.found = true;
  const char* cup = tigetstr(const_cast<char*>("cup"));
  // tigetstr() gives -1 for a name that is no string capability and null for one the terminal
  // lacks, so both are ruled out before the string is read.
  d.moves_cursor = cup != nullptr && cup != reinterpret_cast<char*>(-1) && *cup != 0;
  del_curterm(cur_term);
  return d;
}

std::string terminal_description(std::string_view term, const std::function<bool(const std::string&)>& known) {
  const std::string own(term);
  if (!own.empty() && known(own)) return own;
  static const std::vector<std::string> xterm_family{"xterm-256color", "xterm", "ansi", "vt100"};
  static const std::vector<std::string> plain{"ansi", "vt100"};
  for (const std::string& d : own.find("xterm") != std::string::npos ? xterm_family : plain)
    if (known(d)) return d;
  return {};
}

}  // namespace qf::platform
