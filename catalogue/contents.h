#pragma once
#include "catalogue/catalogue_state.h"
#include "catalogue/contents_state.h"
#include "ui/keys.h"

namespace qf {
struct Program;
// Builds the level-1 list of the chosen database's contents into the list, and keeps a copy of
// it for the contents screen.
void prepare_contents(CatalogueState& c, ContentsState& contents, EntryList& list, int database_choice);
// The Contents entry of the main bar: Escape, Left, Right or a menu bar accelerator. After a
// search (`query_started`) the first level is built afresh, which clears the flag.
KeyCode show_contents(Program& p, int database_choice, bool& query_started);
// Forgets where the user was on every level (another database was chosen).
void reset_contents_positions(ContentsState& contents);
}  // namespace qf
