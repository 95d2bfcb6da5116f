/*
 * Lets the user choose a database and records the choice in CatalogueState. When a disc starts,
 * choose_database first opens the catalogue, checks it and makes the list window; from the main
 * bar it relies on that earlier work. The key loop only moves a local row, and the current
 * database changes after the loop, when the key was Enter. A new choice also clears the contents'
 * positions and loads that database's excluded words.
 */
#include "catalogue/database_choice.h"

#include <algorithm>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/contents.h"
#include "disc/disc_dialogs.h"
#include "ui/help.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace qf {

namespace {

constexpr std::string_view DEMO_CODE = "DEMO";

void make_list_window(Screen& s, CatalogueState& c) {
  const int shown = std::min(c.database_count(), MAX_DATABASES_SHOWN);
  int longest = 0;
  for (int i = 0; i < c.database_count(); ++i) longest = std::max(longest, static_cast<int>(c.database(i).title.size()));
  const int w = longest + 2;
  // The window starts at column 32 while it fits, else it is moved left to end at column 79: a
  // longest title of 30 gives columns 32 to 65, one of 60 gives 16 to 79.
  const int left = w <= 46 ? 32 : 78 - w;
  make_window(s, {.id = WindowId::database_list, .top = 3, .left = left, .bottom = shown + 4, .right = left + w + 1, .frame_style = FRAME_SINGLE, .frame_attr = WHITE_ON_BLUE, .fill_attr = WHITE_ON_BLUE, .highlight_attr = BLUE_ON_GREY});
  c.window_created = true;
}

void draw_list(Screen& s, const CatalogueState& c) {
  const WindowRecord& w = s.ui.window(WindowId::database_list);
  const int shown = std::min(c.database_count(), MAX_DATABASES_SHOWN);
  for (int i = 0; i < shown; ++i) put_string(s, w.top + 1 + i, w.left + 2, c.database(i).title, w.fill_attr);
}

void show_no_database(Screen& s) {
  put_string(s, 8, 20, " No database on this disc. ", WHITE_ON_RED);
  put_string(s, 10, 12, " The disc's catalogue lists no database to choose. ", WHITE_ON_RED);
  put_string(s, 16, 14, "     Quillfinder exiting now..        ", WHITE_ON_RED);
  wait_any_key(s);
}

}  // namespace

DatabaseChoice choose_database(Screen& p, CatalogueState& c, ContentsState& contents, DatabaseListFrom from,
                               KeypadDigits keypad) {
  const bool startup = from == DatabaseListFrom::disc_start;
  if (startup) {
    // A catalogue that cannot be read whole is one that cannot be read.
    if (!c.open_records(p.platform.dos, "MENUTEXT.DAT") || !c.fault().empty()) {
      show_cannot_find_database(p, c.fault());
      return {};
    }
    if (c.database_count() == 0) {
      show_no_database(p);
      return {};
    }
    make_list_window(p, c);
  }
  if (c.database_count() == 0 || !c.window_created) return {};

  const int shown = std::min(c.database_count(), MAX_DATABASES_SHOWN);
  const int saved = c.current.selection;
  // The saved selection may come from a longer list: 5 with three databases shown becomes 2. The
  // check above for an empty list keeps the upper bound from being -1.
  int row = std::clamp(saved, 0, shown - 1);
  const bool show_list = c.database_count() > 1 || !startup;
  // When the list is not shown, this stands for the user's Enter, so a disc's single database is
  // chosen at once.
  KeyCode k = KEY_ENTER;
  if (show_list) {
    open_window(p, WindowId::database_list);
    show_status_hint(p, 0);
    draw_list(p, c);
    const WindowRecord& w = p.ui.window(WindowId::database_list);
    const int width = w.right - w.left - 1;
    for (;;) {
      // Chosen from the main bar, the list lies under it and its entries take clicks.
      k = run_list(p, WindowId::database_list, row, 0, startup ? UnusedKeys::beep : UnusedKeys::hand_back, keypad,
                   !startup);
      const int before = row;
      if (k == KEY_ENTER || k == KEY_ESCAPE || k == KEY_LEFT || k == KEY_RIGHT) break;
      if (k == KEY_HOME || k == KEY_PGUP) {
        row = 0;
      } else if (k == KEY_END || k == KEY_PGDN) {
        row = shown - 1;
      } else if (k == KEY_F1) {
        show_help(p, HelpTopic::database_list);
      } else if (k == KEY_UP || k == KEY_DOWN) {
        beep(p);  // a step past either end of the list
      } else if (!startup && is_menu_accelerator(k)) {
        break;
      } else {
        beep(p);
      }
      // Only the jumps to the first or last row change row after before was taken; the highlight
      // is removed from the row they left.
      if (row != before) set_attr_run(p, w.top + 1 + before, w.left + 1, width, w.fill_attr);
    }
  }

  if (k == KEY_ENTER) {
    const DatabaseEntry& e = c.database(row);
    c.current.selection = row;
    // A DEMO entry moves the selection but leaves the title, code and excluded words as they were,
    // and the result is still chosen.
    if (e.code != DEMO_CODE) {
      c.current.title = e.title;
      c.current.code = e.code;
      // At disc start the same row may be a different database, so an equal row number is not
      // enough to keep the old positions and words.
      if (startup || row != saved) {
        reset_contents_positions(contents);
        load_excluded_words(p.platform.dos, c.excluded, e.code);
      }
    }
  } else {
    c.current.selection = saved;
  }

  if (show_list) {
    close_window(p, WindowId::database_list);
    show_status_line(p, std::string_view(""), GREY_ON_BLACK);
  }
  return {k == KEY_ENTER ? DatabaseListResult::chosen : DatabaseListResult::left, k};
}

void close_catalogue(CatalogueState& c) { c.close(); }

// The pointer is into the title string and holds only until the title is next changed.
const char* current_database_title(const CatalogueState& c) { return c.current.title.c_str(); }

}  // namespace qf
