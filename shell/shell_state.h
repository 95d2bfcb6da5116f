#pragma once
// Program-wide state of the shell: start-up facts, the main bar and the flags that other
// subsystems read.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "figures/display_cards.h"
#include "ui/bar_item.h"
#include "ui/keypad_digits.h"

namespace qf {

struct ShellState {
  std::string startup_directory;  // drive and directory at start-up, e.g. "C:\"
  std::uint16_t startup_copy_date = 0;
  bool usage_shown = false;
  std::optional<CardKind> selected_card;  // -v<card>
  bool text_only = false;                  // -vTEXTONLY: no figures, and no card looked for
  int mem_option = 0;       // -vMEM=n
  int startup_display_mode = 3;
  std::uint8_t saved_cursor_start = 6, saved_cursor_end = 7;
  bool startup_recorded = false;
  bool printer_settings_loaded = false;
  bool skip_publisher_once = false;  // F2 on the welcome screen
  bool first_disc_start = true;

  std::vector<std::string> search_menu_names{"Word", "Author", "Subject", "Title"};
  std::vector<std::string> browse_menu_names{"Words", "Authors", "Subjects", "Titles"};

  BarItem current_item = BarItem::search;  // the highlighted main bar entry
  int menu_rows[3] = {0, 0, 0};     // remembered rows of the Search, Browse and Printer menus
  int database_choice = 0;
  bool exit_requested = false;
  // The database list's keypad digits stay digits once a Search or Browse screen was opened,
  // until the disc starts again or the contents show their first level.
  KeypadDigits database_list_keypad = KeypadDigits::move_bar;
};

}  // namespace qf
