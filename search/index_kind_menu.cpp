#include "search/index_kind_menu.h"

#include "shell/program.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace qf {

KeyCode run_index_kind_menu(Program& p, WindowId menu, int& row, int (*open)(Program&, int)) {
  open_window(p, menu);
  draw_menu_names(p, menu);
  for (;;) {
    const KeyCode k = run_menu(p, menu, row);
    if (k == KEY_ENTER) {
      p.shell.query_started = true;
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
