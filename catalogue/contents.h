#pragma once
#include "catalogue/catalogue.h"
#include "catalogue/contents_state.h"
#include "documents/document_parts.h"
#include "ui/keys.h"

namespace qf {
// Builds the level-1 list of the chosen database's contents into the list, and keeps a copy of
// it for the contents screen.
void prepare_contents(Catalogue& c, ContentsState& contents, EntryList& list, int database_choice);
// The Contents entry of the main bar, over the list `list`: Escape, Left, Right or a menu bar
// accelerator. The documents and audio clips of its entries open with `d`.
KeyCode show_contents(const DocumentParts& d, Catalogue& c, ContentsState& contents, EntryList& list,
                      int database_choice);
// Whether the database has contents to show (else the Contents entry only beeps).
bool has_contents(const Catalogue& c, int database_choice);
// Forgets where the user was on every level (another database was chosen).
void reset_contents_positions(ContentsState& contents);
}  // namespace qf
