#include "shell/main_bar.h"

#include <cstring>

#include "catalogue/contents.h"
#include "catalogue/database_choice.h"
#include "output/printer_menu.h"
#include "search/browse.h"
#include "search/search_menu.h"
#include "shell/change_exit.h"
#include "shell/program.h"
#include "ui/help.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace qf {

namespace {

constexpr int BAR_ROW = 2;

void set_item_attr(Program& p, int item, int attr) {
  const MainBarItem& m = MAIN_BAR[static_cast<std::size_t>(item)];
  set_attr_run(p, BAR_ROW, m.column, static_cast<int>(m.text.size()), attr);
}

KeyCode open_item(Program& p, int item) {
  ShellState& s = p.shell;
  switch (item) {
    case 0: return run_search_menu(p, WindowId::search_menu, s.menu_rows[0], s.query_started);
    case 1: return run_browse_menu(p, WindowId::browse_menu, s.menu_rows[1], s.query_started);
    case 2: return show_contents(p, s.database_choice, s.query_started);
    case 3: return choose_database(p, 0, !s.query_started);
    case 4: return run_printer_menu(p, p.printer, WindowId::printer_menu, s.menu_rows[2]);
    default: return run_change_exit_menu(p);
  }
}

}  // namespace

void draw_title_line(Program& p) {
  fill_area(p, 0, 0, 0, 79, WHITE_ON_CYAN);
  const char* title = current_database_title(p.catalogue);
  put_string(p, 0, (79 - static_cast<int>(std::strlen(title))) / 2, title, WHITE_ON_CYAN);
}

void draw_main_bar(Program& p) {
  fill_area(p, 1, 0, 3, 79, WHITE_ON_BLUE);
  draw_box(p, 1, 0, 3, 79, 1, WHITE_ON_BLUE);
  std::vector<HotSpot> spots;
  for (std::size_t i = 0; i < MAIN_BAR.size(); ++i) {
    const MainBarItem& m = MAIN_BAR[i];
    put_string(p, BAR_ROW, m.column, m.text, WHITE_ON_BLUE);
    spots.push_back({BAR_ROW, m.column, std::string(m.text), KEY_BAR_CLICK + static_cast<int>(i)});
  }
  set_hot_spots(p, std::move(spots));
}

BarOutcome run_main_bar(Program& p) {
  ShellState& s = p.shell;
  for (;;) {
    set_item_attr(p, s.current_item, BLUE_ON_GREY);
    KeyCode k = open_item(p, s.current_item);
    if (s.current_item == 3 && k == KEY_ENTER) {
      // A new database: back to the first entry with its contents ready.
      draw_title_line(p);
      set_item_attr(p, 3, WHITE_ON_BLUE);
      s.current_item = 0;
      show_status_hint(p, 0);
      prepare_contents(p.catalogue, p.contents, p.entries, s.database_choice);
      continue;
    }
    show_status_hint(p, 0);
    if (k == 0) k = read_menu_key(p);

    if (int target = menu_accelerator_item(k); target >= 0) {
      set_item_attr(p, s.current_item, WHITE_ON_BLUE);
      // A click on the open entry opens it afresh, as Enter on it would.
      if (s.current_item != target) s.current_item = target;
      else if (k < KEY_BAR_CLICK) beep(p);
      continue;
    }
    switch (k) {
      case KEY_ALT_X:
        set_item_attr(p, s.current_item, WHITE_ON_BLUE);
        s.current_item = 5;
        s.exit_requested = true;
        break;
      case KEY_ESCAPE:
        if (s.current_item == 5) {
          close_catalogue(p.catalogue);
          return BarOutcome::restart_disc;
        }
        set_item_attr(p, s.current_item, WHITE_ON_BLUE);
        s.current_item = 5;
        s.exit_requested = true;
        break;
      case KEY_ENTER:
        if (s.current_item == 5) return BarOutcome::exit_program;
        break;
      case KEY_LEFT:
        set_item_attr(p, s.current_item, WHITE_ON_BLUE);
        s.current_item = s.current_item == 0 ? 5 : s.current_item - 1;
        break;
      case KEY_RIGHT:
        set_item_attr(p, s.current_item, WHITE_ON_BLUE);
        s.current_item = s.current_item == 5 ? 0 : s.current_item + 1;
        break;
      case KEY_F1:
        show_help(p, MAIN_BAR[static_cast<std::size_t>(s.current_item)].help_topic);
        break;
      default:
        beep(p);
    }
  }
}

}  // namespace qf
