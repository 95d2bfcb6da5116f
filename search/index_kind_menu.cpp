#include "search/index_kind_menu.h"

#include "search/index_files.h"
#include "shell/program.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace qf {

namespace {

void no_indexes_dialog(Program& p) {
  open_window(p, WindowId::no_indexes);
  put_string(p, 9, 37, " No indexes available for this selection ", WHITE_ON_RED);
  put_string(p, 10, 37, "        Press ESCAPE to continue         ", WHITE_ON_RED);
  beep(p);
  while (read_key(p) != KEY_ESCAPE) beep(p);
  close_window(p, WindowId::no_indexes);
}

}  // namespace

int open_database_index(Program& p, int kind) {
  const std::string& code = p.catalogue.current.code;
  IndexState& ix = p.search.index;
  reset_index(ix);
  if (open_index(ix, p.platform.dos, postings_path(code, kind), dictionary_path(code, kind)) == 0) return 0;
  no_indexes_dialog(p);
  return -1;
}

KeyCode run_index_kind_menu(Program& p, WindowId menu, int& row, int (*open)(Program&, int), bool& screen_opened) {
  open_window(p, menu);
  draw_menu_names(p, menu);
  for (;;) {
    const KeyCode k = run_menu(p, menu, row);
    if (k == KEY_ENTER) {
      screen_opened = true;
      open(p, row);
      show_status_hint(p, 0);
      continue;
    }
    if (k == KEY_ESCAPE || k == KEY_LEFT || k == KEY_RIGHT || is_menu_accelerator(k)) {
      close_window(p, menu);
      return k;
    }
    beep(p);
  }
}

}  // namespace qf
