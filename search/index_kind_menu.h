#pragma once
// The Search and Browse menus: the four index kinds of the database, each opening its screen;
// and the opening of a kind's index for those screens.
#include <functional>
#include <string_view>

#include "search/index_files.h"
#include "search/search_types.h"
#include "ui/keys.h"
#include "ui/window_id.h"

namespace qf {

struct Screen;

// Runs the pull-down menu; Enter on a row starts `open` with that row's index kind (and sets
// `screen_opened`) and comes back to the menu. Escape, Left, Right and the bar's accelerators
// close it and are returned.
KeyCode run_index_kind_menu(Screen& s, WindowId menu, int& row, const std::function<int(int kind)>& open,
                            bool& screen_opened);

// Opens the index of a kind of the database with this code: 0, or -1 after the "No indexes
// available" box, shown when either of its files cannot be opened.
int open_database_index(Screen& s, IndexState& index, std::string_view database_code, int kind);

// How the search screens show the titles of the documents found: the terms are handed on to
// the viewer for highlighting.
using ShowTitles = std::function<void(int term_count, const TermList* terms)>;

}  // namespace qf
