#pragma once
#include <array>
#include <string_view>

#include "ui/bar_item.h"
#include "ui/help_topic.h"
#include "ui/keys.h"

namespace qf {

struct Program;

struct MainBarItem {
  int column;
  std::string_view text;
  HelpTopic help_topic;
};

// In bar order, as BarItem names them.
inline constexpr std::array<MainBarItem, BAR_ITEMS> MAIN_BAR{{
    {1, " Search ", HelpTopic::search},
    {11, " Browse ", HelpTopic::browse},
    {21, " Contents ", HelpTopic::contents_entry},
    {33, " Database ", HelpTopic::database_entry},
    {45, " Printer ", HelpTopic::printer},
    {60, " Change/Exit ", HelpTopic::change_exit},
}};

constexpr const MainBarItem& bar_entry(BarItem item) { return MAIN_BAR[static_cast<std::size_t>(item)]; }

enum class BarOutcome { exit_program, restart_disc };

// Row 0 with the database's title, and the bar on rows 1-3.
void draw_title_line(Program& p);
void draw_main_bar(Program& p);
// Runs the bar until the user leaves the program or asks for the disc start again.
BarOutcome run_main_bar(Program& p);

}  // namespace qf
