#include "shell/main_bar.h"

#include <cstring>
#include <optional>

#include "catalogue/contents.h"
#include "catalogue/database_choice.h"
#include "disc/disc_dialogs.h"
#include "output/printer_menu.h"
#include "search/browse.h"
#include "search/search_menu.h"
#include "shell/change_exit.h"
#include "shell/program.h"
#include "shell/screen_parts.h"
#include "ui/help.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace qf {

namespace {

constexpr int BAR_ROW = 2;

void set_item_attr(Program& p, BarItem item, int attr) {
  const MainBarItem& m = bar_entry(item);
  set_attr_run(p, BAR_ROW, m.column, static_cast<int>(m.text.size()), attr);
}

// What an entry's screen hands back to the bar: a key for the bar to act on (0: none, the bar
// reads one), or one of the steps that only the database list and Change/Exit lead to.
enum class BarStep { key, new_database, end_program, restart_disc, again_with_beep };
struct ItemOutcome {
  BarStep step = BarStep::key;
  KeyCode key = 0;
};

// A search screen or the index browser opened from a menu leaves the database list's keypad
// digits digits.
ItemOutcome after_index_menu(ShellState& s, const IndexMenuOutcome& outcome) {
  if (outcome.screen_opened) s.database_list_keypad = KeypadDigits::stay_digits;
  return {BarStep::key, outcome.key};
}

ItemOutcome after_database_list(ShellState& s, const DatabaseChoice& choice, const CatalogueState& c) {
  switch (choice.result) {
    case DatabaseListResult::chosen:
      s.database_choice = c.current.selection;
      return {BarStep::new_database};
    case DatabaseListResult::left: return {BarStep::key, choice.key};
    case DatabaseListResult::no_list: break;
  }
  return {BarStep::again_with_beep};
}

ItemOutcome after_change_exit(const ChangeExitOutcome& outcome) {
  switch (outcome.result) {
    case ChangeExitResult::end_program: return {BarStep::end_program};
    case ChangeExitResult::restart_disc: return {BarStep::restart_disc};
    case ChangeExitResult::cancelled: return {BarStep::again_with_beep};
    case ChangeExitResult::key: break;
  }
  return {BarStep::key, outcome.key};
}

// The entry `step` places to the right, round the bar.
BarItem step_item(BarItem item, int step) {
  return static_cast<BarItem>((static_cast<int>(item) + step + BAR_ITEMS) % BAR_ITEMS);
}

ItemOutcome open_item(Program& p, BarItem item) {
  ShellState& s = p.shell;
  switch (item) {
    case BarItem::search: return after_index_menu(s, run_search_menu(search_parts(p), WindowId::search_menu, s.menu_rows[0]));
    case BarItem::browse: return after_index_menu(s, run_browse_menu(search_parts(p), WindowId::browse_menu, s.menu_rows[1]));
    case BarItem::contents:
      // Showing the contents' first level gives the keypad back to the database list.
      if (has_contents(p.catalogue, s.database_choice)) s.database_list_keypad = KeypadDigits::move_bar;
      return {BarStep::key, show_contents(p, p.catalogue, p.contents, p.entries, s.database_choice)};
    case BarItem::database:
      return after_database_list(
          s, choose_database(p, p.catalogue, p.contents, DatabaseListFrom::main_bar, s.database_list_keypad), p.catalogue);
    case BarItem::printer: return {BarStep::key, run_printer_menu(p, p.printer, WindowId::printer_menu, s.menu_rows[2])};
    case BarItem::change_exit: return after_change_exit(run_change_exit_menu(p));
  }
  return {};
}

}  // namespace

void draw_title_line(Program& p) {
  fill_area(p, 0, 0, 0, 79, WHITE_ON_CYAN);
  const char* title = current_database_title(p.catalogue);
  // Centres the title: 20 characters start at column (79 - 20) / 2 = 29.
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
    const ItemOutcome outcome = open_item(p, s.current_item);
    if (outcome.step == BarStep::new_database) {
      // A new database: back to the first entry with its contents ready.
      draw_title_line(p);
      set_item_attr(p, BarItem::database, WHITE_ON_BLUE);
      s.current_item = BarItem::search;
      show_status_hint(p, 0);
      prepare_contents(p.catalogue, p.contents, p.entries, s.database_choice);
    }
    // A catalogue found damaged by the entry's reads cannot be read: the program ends, saying why.
    if (!p.catalogue.fault().empty()) {
      show_cannot_find_database(p, p.catalogue.fault());
      return BarOutcome::exit_program;
    }
    if (outcome.step == BarStep::new_database) continue;
    show_status_hint(p, 0);
    switch (outcome.step) {
      case BarStep::end_program: return BarOutcome::exit_program;
      case BarStep::restart_disc:
        close_catalogue(p.catalogue);
        return BarOutcome::restart_disc;
      case BarStep::again_with_beep:
        // A cancelled dialog of Change/Exit (or a database list with nothing to show): the
        // entry opens again.
        beep(p);
        continue;
      case BarStep::key:
      case BarStep::new_database: break;
    }
    KeyCode k = outcome.key;
    if (k == 0) k = read_menu_key(p);

    if (const std::optional<BarItem> target = menu_accelerator_item(k)) {
      set_item_attr(p, s.current_item, WHITE_ON_BLUE);
      // A click on the open entry opens it afresh, as Enter on it would.
      if (s.current_item != *target) s.current_item = *target;
      else if (k < KEY_BAR_CLICK) beep(p);
      continue;
    }
    switch (k) {
      case KEY_ALT_X:
        set_item_attr(p, s.current_item, WHITE_ON_BLUE);
        s.current_item = BarItem::change_exit;
        s.exit_requested = true;
        break;
      case KEY_ESCAPE:
        set_item_attr(p, s.current_item, WHITE_ON_BLUE);
        s.current_item = BarItem::change_exit;
        s.exit_requested = true;
        break;
      case KEY_LEFT:
        set_item_attr(p, s.current_item, WHITE_ON_BLUE);
        s.current_item = step_item(s.current_item, -1);
        break;
      case KEY_RIGHT:
        set_item_attr(p, s.current_item, WHITE_ON_BLUE);
        s.current_item = step_item(s.current_item, 1);
        break;
      case KEY_F1:
        show_help(p, bar_entry(s.current_item).help_topic);
        break;
      default:
        beep(p);
    }
  }
}

}  // namespace qf
