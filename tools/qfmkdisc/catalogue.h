// The catalogue, MENUTEXT.DAT, as the builder writes it.
//
// Records of 128 bytes: 126 bytes of text padded with blanks, then CR LF. Byte 0 is
// the type:
//   '*'  header (record 1 holds the word "packed" when documents are in packages)
//   'S:' two-code entry: 2-10 first code, 11-19 second code, 20-25 number, 26-125 text
//   'S'  title entry:    2-25 the document's name, then blanks, 26-125 text
//   'A'  audio entry:    2-13 clip name, 26-125 text
//   'C'  continuation of the entry above: 26-125 text
//   'M'  other record:   11-19 second code, 20-25 number, 26-125 text
// Numbers are decimal, left-aligned; the program reads at most five digits, so every
// record number written here is at most 65535 (the index file keeps 16 bits too).
//
// The layout: header records; one record the program skips; the database entries
// (S:, number = record of the database's section head); then, per database, the
// section head (S:, first code = its kind), the level-1 contents, each sub-list as an
// M record followed by its entries (a heading's number names that M record; 0 marks a
// leaf), an M record, and the title entries of its documents. Every list ends at the
// first record that is not S, A or C.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/entry_wrap.h"
#include "format/disc_layout.h"

namespace qfmkdisc {

constexpr std::size_t RECORD_SIZE = qf::CATALOGUE_RECORD_SIZE;
constexpr std::size_t RECORD_TEXT_OFFSET = 26;
constexpr std::size_t RECORD_TEXT_SIZE = qf::CATALOGUE_TEXT_SIZE;
constexpr std::size_t CODE_SIZE = 9;
constexpr std::uint32_t MAX_RECORDS = 65535;

std::string header_record(const std::string& text);
std::string other_record(const std::string& second_code, const std::string& text);
std::string two_code_record(const std::string& first_code, const std::string& second_code,
                            unsigned number, const std::string& text);
std::string title_record(const std::string& name, const std::string& text);
std::string audio_record(const std::string& clip, const std::string& text);
std::string continuation_record(const std::string& text);
void set_record_number(std::string& record, unsigned number);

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

// MENUTEXT.IDX: one little-endian 32-bit record number per document number.
std::string catalogue_index(const std::vector<std::uint32_t>& title_records);

}  // namespace qfmkdisc
