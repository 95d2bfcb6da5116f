/*
 * Runs a pull-down menu that passes each index kind chosen to a callback until a leaving key
 * closes it, and opens the index files of a kind, holding the user in a box until Escape when that
 * fails.
 */
#include "search/index_kind_menu.h"

#include "search/index_files.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace qf {

namespace {

void no_indexes_dialog(Screen& s) {
  open_window(s, WindowId::no_indexes);
  put_string(s, 9, 37, " No indexes available for this selection ", WHITE_ON_RED);
  put_string(s, 10, 37, "        Press ESCAPE to continue         ", WHITE_ON_RED);
  beep(s);
  while (read_key(s) != KEY_ESCAPE) beep(s);
  close_window(s, WindowId::no_indexes);
}

}  // namespace

int open_database_index(Screen& s, IndexState& ix, std::string_view database_code, IndexKind kind) {
  reset_index(ix);
  if (open_index(ix, s.platform.dos, postings_path(database_code, kind), dictionary_path(database_code, kind)) == 0)
    return 0;
  no_indexes_dialog(s);
  return -1;
}

IndexMenuOutcome run_index_kind_menu(Screen& s, WindowId menu, int& row,
                                     const std::function<void(IndexKind kind)>& open) {
  IndexMenuOutcome outcome;
  open_window(s, menu);
  draw_menu_names(s, menu);
  for (;;) {
    // The row belongs to the caller, so the choice is still there when the menu is run again.
    const KeyCode k = run_menu(s, menu, row);
    if (k == KEY_ENTER) {
      // Set before the call and never cleared, so it stays true even when the callback could not
      // open its index.
      outcome.screen_opened = true;
      open(index_kind_of_row(row));
      show_status_hint(s, 0);
      continue;
    }
    if (k == KEY_ESCAPE || k == KEY_LEFT || k == KEY_RIGHT || is_menu_accelerator(k)) {
      close_window(s, menu);
      outcome.key = k;
      return outcome;
    }
    beep(s);
  }
}

}  // namespace qf
