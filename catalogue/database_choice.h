#pragma once
#include "catalogue/catalogue_state.h"
#include "ui/keys.h"

namespace qf {
struct Program;
// The database list: 13 when a database was chosen, else the key that ended it, -1 when the
// catalogue cannot be opened.
// `keypad_as_cursor`: Num Lock keypad digits move the bar (until a search has started).
KeyCode choose_database(Program& p, int startup_flag, bool keypad_as_cursor);
void close_catalogue(CatalogueState& c);
// The chosen database's title, shown centred on row 0.
const char* current_database_title(const CatalogueState& c);
}  // namespace qf
