#pragma once
#include <string>

#include "search/evaluate.h"
#include "search/index_kind_menu.h"
#include "search/search_state.h"
#include "ui/keys.h"
#include "ui/window_id.h"

namespace qf {
struct Screen;
class ExcludedWords;
// The Search entry of the main bar: menu 0 of the index kinds, then the search screen.
IndexMenuOutcome run_search_menu(const SearchParts& parts, WindowId menu, int& row);
// The search screen of one index kind, until Escape; the "No indexes available" box when its
// index cannot be opened.
void run_search_screen(const SearchParts& parts, IndexKind kind);

// How a query ended: F2 starts another one, Escape leaves the search screen.
enum class QueryResult { start_again, leave };
// One query, from empty lines. The words of a line are looked up in the search state's open
// index, leaving out the database's excluded words.
QueryResult enter_query(Screen& s, SearchState& search, const ExcludedWords& excluded, IndexKind kind,
                        const ShowTitles& show_titles);

// How the operator field of a query line was left: Enter (the operator is chosen), or one of the
// keys that leave it: Escape, F2 (start again), F10 (show the titles) or an arrow key.
enum class OperatorChoice { entered, escape, start_again, show_titles, up, down, left, right };
// `op` is the operator shown (AND, OR, NOT or OFF), changed by Space.
OperatorChoice choose_operator(Screen& s, int row, QueryOperator& op);
void show_operator(Screen& s, int row, QueryOperator op, int attr);
void draw_query_headings(Screen& s);
}  // namespace qf
