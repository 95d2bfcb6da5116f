#pragma once
#include <array>
#include <string_view>

#include "ui/keys.h"

namespace qf {

struct Program;

struct MainBarItem {
  int column;
  std::string_view text;
  int help_topic;
};

inline constexpr std::array<MainBarItem, 6> MAIN_BAR{{
    {1, " Search ", 1},
    {11, " Browse ", 2},
    {21, " Contents ", 3},
    {33, " Database ", 4},
    {45, " Printer ", 21},
    {60, " Change/Exit ", 5},
}};

enum class BarOutcome { exit_program, restart_disc };

// Row 0 with the database's title, and the bar on rows 1-3.
void draw_title_line(Program& p);
void draw_main_bar(Program& p);
// Runs the bar until the user leaves the program or asks for the disc start again.
BarOutcome run_main_bar(Program& p);

}  // namespace qf
