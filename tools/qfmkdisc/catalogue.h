// The catalogue, MENUTEXT.DAT, as the builder lays it out (its records are those of
// format/catalogue_format.h):
//
// header records; one record the program skips; the database entries (S:, number = record
// of the database's section head); then, per database, the section head (S:, first code =
// its kind), the level-1 contents, each sub-list as an M record followed by its entries (a
// heading's number names that M record; 0 marks a leaf), an M record, and the title entries
// of its documents. Every list ends at the first record that is not S, A or C.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/catalogue_format.h"
#include "format/entry_wrap.h"

namespace qfmkdisc {

// Splits an entry's text (blanks collapsed) into the text of its own record and of its
// continuation records, so that the program's wrapping keeps every list line within
// 76 characters. Fails when a word is too long to wrap.
bool split_entry_text(const std::string& text, std::vector<std::string>& records, std::string& error);

// The list lines the program makes of an entry's record texts (its own record first,
// then each continuation): a record over 76 characters breaks at a blank, and each
// continuation joins the last line or starts a line of four blanks.
std::vector<std::string> entry_lines(const std::vector<std::string>& records);

// The catalogue being written: records numbered from 1.
class Catalogue {
 public:
  unsigned add(std::string record);
  unsigned next_number() const { return static_cast<unsigned>(records_.size()) + 1; }
  std::string& record(unsigned number) { return records_.at(number - 1); }
  const std::vector<std::string>& records() const { return records_; }
  std::string bytes() const;

 private:
  std::vector<std::string> records_;
};

}  // namespace qfmkdisc
