#pragma once
#include <string>

#include "search/evaluate.h"
#include "search/index_kind_menu.h"
#include "search/search_state.h"
#include "ui/keys.h"
#include "ui/window_id.h"

namespace qf {
struct Screen;
struct ExcludedWords;
// The Search entry of the main bar: menu 0 of the index kinds, then the search screen.
IndexMenuOutcome run_search_menu(const SearchParts& parts, WindowId menu, int& row);
// The search screen of one index kind: -1 when its index cannot be opened, else the result of
// the last query entry (27 after Escape).
int run_search_screen(const SearchParts& parts, int row);
// One query, from empty lines: 1 to start again (F2), 27 to leave. The words of a line are
// looked up in the search state's open index, leaving out the database's excluded words.
int enter_query(Screen& s, SearchState& search, const ExcludedWords& excluded, int kind, const ShowTitles& show_titles);
// The operator field of a query line: the operator (0-3) on Enter, or the key that left it.
int choose_operator(Screen& s, int row, int& op);
void show_operator(Screen& s, int row, int op, int attr);
void draw_query_headings(Screen& s);
}  // namespace qf
