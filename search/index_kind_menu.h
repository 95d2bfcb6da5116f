#pragma once
// The Search and Browse menus: the four index kinds of the database, each opening its screen.
#include "ui/keys.h"
#include "ui/window_id.h"

namespace qf {

struct Program;

// Runs the pull-down menu; Enter on a row starts `open` with that row's index kind and comes
// back to the menu. Escape, Left, Right and the bar's accelerators close it and are returned.
KeyCode run_index_kind_menu(Program& p, WindowId menu, int& row, int (*open)(Program&, int));

}  // namespace qf
