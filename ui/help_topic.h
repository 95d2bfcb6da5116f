#pragma once
// The help file's topics, by the screen whose F1 shows each. Their numbers are the topics'
// numbers in the help file.

namespace qf {

enum class HelpTopic : int {
  welcome = 0,
  search = 1,          // the main bar on Search, and the Search menu
  browse = 2,          // the main bar on Browse, and the Browse menu
  contents_entry = 3,  // the main bar on Contents
  database_entry = 4,  // the main bar on Database
  change_exit = 5,     // the main bar on Change/Exit, and its menu
  query = 6,
  index_browser = 7,
  contents = 8,
  database_list = 9,
  title_list = 10,
  viewer = 11,
  selections = 12,
  table_viewer = 13,
  copy_to_file = 14,
  printer_errors = 16,
  search_field = 18,  // the operator field of a query line
  change_disc = 19,
  change_drive = 20,
  printer = 21,  // the main bar on Printer, and the Printer menu
  printer_type = 23,
  port = 24,
};

}  // namespace qf
