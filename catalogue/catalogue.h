#pragma once
// The disc's catalogue: MENUTEXT.DAT, its records, and MENUTEXT.IDX.
//
// MENUTEXT.DAT is a file of 128-byte text records; record n (from 1) is at byte (n - 1) * 128.
// Only the first 126 bytes of a record are read (the last two are its line end). Fields are
// 8-bit characters, left-aligned and blank-padded; numbers are decimal text. Byte 0 is the type:
//
//   '*'          header record (free text); record 1 may hold the packed mark "packed"
//   'S' ':'      two-code entry (a database entry or a contents heading):
//                  2-10 first code (9 chars), 11-19 second code (9), 20-25 number, 26-125 text
//   'S' other    title entry of a document: from 2 a DocumentName as a word, 26-125 text
//   'A'          audio entry: 2-13 clip name (12 chars), 26-125 text
//   'C'          continuation of the text of the entry before it: 26-125 text
//   'M'          other record: 11-19 second code, 20-25 number, 26-125 text
//
// The number is made of the decimal digits among its first five characters (others skipped,
// 16-bit arithmetic); blanks give 0. A text is 100 characters whose trailing blanks do not count.
//
// The file begins with the header records; the record after the last header is skipped; then
// come the database entries, consecutive two-code 'S' records (at most 22). Each database
// entry's number names its section head, whose first code gives the SectionKind; the contents
// and title entries of the section are reached from there by record numbers.
//
// MENUTEXT.IDX: 4-byte little-endian entries, one per DocumentNumber; the low 16 bits are the
// record number of the document's title entry.
#include <string_view>

#include "catalogue/catalogue_state.h"

namespace qf {

// Reads record n of the open catalogue into its record buffer: 0, or -1 when the record lies
// beyond the end of the file (the buffer then keeps the previous record). A short last record
// is read as if padded with blanks.
int read_catalogue_record(CatalogueState& c, int n);

// Parses 126 record bytes into a record buffer, setting only the fields of the record's type.
void parse_catalogue_record(const char* bytes, CatalogueRecord& record);

// The kind of a section from its head record's first code.
SectionKind section_kind_of(std::string_view first_code);

// True when record bytes hold the lower-case mark "packed".
bool has_packed_mark(const char* bytes);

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
