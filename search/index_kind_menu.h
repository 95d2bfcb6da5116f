#pragma once
// The Search and Browse menus: the four index kinds of the database, each opening its screen;
// and the opening of a kind's index for those screens.
#include "ui/keys.h"
#include "ui/window_id.h"

namespace qf {

struct Program;

// Runs the pull-down menu; Enter on a row starts `open` with that row's index kind (and sets
// `screen_opened`) and comes back to the menu. Escape, Left, Right and the bar's accelerators
// close it and are returned.
KeyCode run_index_kind_menu(Program& p, WindowId menu, int& row, int (*open)(Program&, int), bool& screen_opened);

// Opens the current database's index of a kind into the search state: 0, or -1 after the
// "No indexes available" box, shown when either of its files cannot be opened.
int open_database_index(Program& p, int kind);

}  // namespace qf
