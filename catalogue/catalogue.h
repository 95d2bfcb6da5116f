#pragma once
// The disc's catalogue: MENUTEXT.DAT's records read from the open file, the database list, and
// MENUTEXT.IDX. The files' byte grammar is in format/catalogue_format.h.
#include <string_view>

#include "catalogue/catalogue_state.h"

namespace qf {

// Reads record n of the open catalogue into its record buffer: 0, or -1 when the record lies
// beyond the end of the file (the buffer then keeps the previous record). A short last record
// is read as if padded with blanks.
int read_catalogue_record(CatalogueState& c, int n);

// The kind of a section from its head record's first code.
SectionKind section_kind_of(std::string_view first_code);

// Reads MENUTEXT.IDX at that path into the catalogue's index: 0, or -1 when it cannot be opened.
int load_catalogue_index(platform::Dos& dos, CatalogueState& c, std::string_view path);

// Reads the header records of the open catalogue, notes the packed mark of a catalogue read
// anew (`reload`), and lists the database entries.
void read_database_list(CatalogueState& c, bool reload);

// The record of document d's title entry, or 0 when d has no entry.
int title_record_of(const CatalogueState& c, int document);

// Fills the list from "\<code>\exclude.wrd"; a missing file gives an empty list.
void load_excluded_words(platform::Dos& dos, ExcludedWords& words, std::string_view code);

}  // namespace qf
