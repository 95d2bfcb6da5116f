#pragma once
#include "catalogue/catalogue_state.h"
#include "catalogue/contents_state.h"
#include "ui/keys.h"

namespace qf {
struct Screen;

// Where the database list is shown: when a disc starts (the catalogue is read afresh, a disc
// with one database needs no choice) or from the main bar (its accelerators leave the list).
enum class DatabaseListFrom { disc_start, main_bar };

// How the database list was left: a database was chosen (the catalogue's current database),
// the list was left with a key (Escape, Left, Right, or from the main bar one of its
// accelerators), or there is no list, as the catalogue cannot be opened or lists no database
// (the user has been told).
enum class DatabaseListResult { chosen, left, no_list };
struct DatabaseChoice {
  DatabaseListResult result = DatabaseListResult::no_list;
  KeyCode key = 0;  // the key that left the list
};

// The database list. Another database forgets the contents' positions.
DatabaseChoice choose_database(Screen& s, CatalogueState& c, ContentsState& contents, DatabaseListFrom from,
                               KeypadDigits keypad);
void close_catalogue(CatalogueState& c);
// The chosen database's title, shown centred on row 0.
const char* current_database_title(const CatalogueState& c);
}  // namespace qf
