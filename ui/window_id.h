#pragma once
// The names of the window slots.
namespace qf {

// The window slots, each named once. Menu m always uses window m.
enum class WindowId : int {
  search_menu = 0,
  browse_menu = 1,
  database_list = 3,
  printer_menu = 4,
  change_exit_menu = 5,
  print_progress = 6,
  index_browser = 7,
  printer_type_menu = 8,
  port_menu = 9,
  query = 11,
  title_list = 16,
  viewer = 22,
  copy_to_file = 23,
  selection_screen = 24,
  selection_list = 25,
  no_indexes = 26,
  help = 27,  // also the notices of start-up
  help_not_found = 28,
  error_code = 29,
  disclaimer = 30,
  first_contents_level = 34,  // contents level L runs in slot 34 + L
};

constexpr int slot_of(WindowId id) { return static_cast<int>(id); }
constexpr WindowId contents_level_window(int level) { return static_cast<WindowId>(slot_of(WindowId::first_contents_level) + level); }

}  // namespace qf
