#pragma once
// Catalogue entries as the contents and the title list show them: lines of at most 76
// characters in an EntryList, each knowing the entry it belongs to.
#include "catalogue/catalogue_state.h"
#include "catalogue/contents_state.h"

namespace qf {

// Appends the lines of the entry at record `n` of the catalogue to the list, moves `n` past
// every record it consumed, and leaves the record after the entry in the catalogue's record
// buffer for the caller to look at. -1 when a read fails (the entry, or the record after it,
// lies beyond the end of the file).
int append_entry(CatalogueState& c, EntryList& list, int& n);

// A list of the entries that follow a start record (a section head or a sub-list's record),
// while they are entries and the list has room.
void build_entry_list(CatalogueState& c, EntryList& list, int start_record);

}  // namespace qf
