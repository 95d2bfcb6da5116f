#pragma once
#include "catalogue/catalogue_state.h"
#include "catalogue/contents_state.h"
#include "ui/keys.h"

namespace qf {
struct Screen;

// Where the database list is shown: when a disc starts (the catalogue is read afresh, a disc
// with one database needs no choice) or from the main bar (its accelerators leave the list).
enum class DatabaseListFrom { disc_start, main_bar };

// The database list: 13 when a database was chosen (the catalogue's current database), else the
// key that ended it, -1 when the catalogue cannot be opened. Another database forgets the
// contents' positions.
KeyCode choose_database(Screen& s, CatalogueState& c, ContentsState& contents, DatabaseListFrom from,
                        KeypadDigits keypad);
void close_catalogue(CatalogueState& c);
// The chosen database's title, shown centred on row 0.
const char* current_database_title(const CatalogueState& c);
}  // namespace qf
