#pragma once
// The Search and Browse menus: the four index kinds of the database, each opening its screen;
// and the opening of a kind's index for those screens.
#include <functional>
#include <string_view>

#include "catalogue/catalogue_state.h"
#include "search/index_files.h"
#include "search/search_state.h"
#include "search/search_types.h"
#include "ui/keys.h"
#include "ui/window_id.h"

namespace qf {

struct Screen;

// How the Search or Browse menu was left: with Escape, Left, Right or a main bar accelerator
// (`key`), and whether a search screen or the index browser was opened from it.
struct IndexMenuOutcome {
  KeyCode key = 0;
  bool screen_opened = false;
};

// Runs the pull-down menu; Enter on a row starts `open` with that row's index kind and comes back
// to the menu. Escape, Left, Right and the bar's accelerators close it.
IndexMenuOutcome run_index_kind_menu(Screen& s, WindowId menu, int& row,
                                     const std::function<void(IndexKind kind)>& open);

// Opens the index of a kind of the database with this code: 0, or -1 after the "No indexes
// available" box, shown when either of its files cannot be opened.
int open_database_index(Screen& s, IndexState& index, std::string_view database_code, IndexKind kind);

// How the search screens show the titles of the documents found: the terms are handed on to
// the viewer for highlighting.
using ShowTitles = std::function<void(int term_count, const TermList* terms)>;

// What the search screens and the index browser use of the run.
struct SearchParts {
  Screen& screen;
  SearchState& search;
  const CatalogueState& catalogue;  // the chosen database's code and its excluded words
  ShowTitles show_titles;
};

}  // namespace qf
