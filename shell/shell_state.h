#pragma once
// Program-wide state of the shell: start-up facts, the main bar and the flags that other
// subsystems read.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "figures/display_cards.h"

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

  int current_item = 0;             // highlighted main bar entry, 0-5
  int menu_rows[3] = {0, 0, 0};     // remembered rows of the Search, Browse and Printer menus
  int database_choice = 0;
  bool exit_requested = false;
  // A Search or Browse screen was opened since the disc started or the contents last built
  // their first level. The bar hands it to the contents (which then build that level afresh,
  // and clear it) and to the lists it opens (whose keypad digits then stay digits).
  bool query_started = false;
  bool catalogue_reload = true;
};

}  // namespace qf
