/*
 * Builders lay a kind mark, fixed-width fields and a text into record strings, which are joined in
 * order into one catalogue file. A test passes them to open_catalogue, calls the catalogue itself,
 * then reads the shared entry list back through lines and line. Record numbers count from 1, so
 * the vector's element 3 is record 4.
 */
#pragma once
// Hand-made MENUTEXT.DAT records and a program reading them from a fixture disc (D:).
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"
#include "shell/program.h"
#include "tests/documents/disc_fixture.h"

namespace qf::test {

// One 128-byte record: its first 126 bytes padded with blanks, then CR LF.
inline std::string record(std::string_view s) {
  std::string r(s.substr(0, CATALOGUE_RECORD_READ));
  r.resize(CATALOGUE_RECORD_READ, ' ');
  return r + "\r\n";
}
// Cutting as well as filling keeps the fields behind this one at their offsets when a value is too
// long.
inline std::string padded(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, n));
  r.resize(n, ' ');
  return r;
}
// The prefix is 2 + 9 + 9 + 6 = 26 characters, so the text starts at offset 26 as in title, audio
// and continuation records, which leaves it 100. A number of 0 leaves its field blank.
inline std::string heading(std::string_view first, int number, std::string_view text, std::string_view second = "") {
  return record("S:" + padded(first, 9) + padded(second, 9) + padded(number ? std::to_string(number) : "", 6) +
                std::string(text));
}
inline std::string title_entry(std::string_view name, std::string_view text) {
  return record("S " + padded(name, 24) + std::string(text));
}
inline std::string audio_entry(std::string_view clip, std::string_view text) {
  return record("A " + padded(clip, 24) + std::string(text));
}
inline std::string continuation(std::string_view text) {
  std::string r(1, 'C');
  r.append(25, ' ');
  r.append(text);
  return record(r);
}
inline std::string header_record(std::string_view text) { return record("*" + std::string(text)); }
inline std::string other_record() { return record("M"); }

inline std::string records(const std::vector<std::string>& rs) {
  std::string all;
  for (const std::string& r : rs) all += r;
  return all;
}

struct CatalogueFixture : DiscFixture {
  void open_catalogue(const std::vector<std::string>& rs) {
    disc.write("MENUTEXT.DAT", records(rs));
    p().catalogue.open_records(machine.dos, "MENUTEXT.DAT");
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (int i = 0; i < program->entries.count; ++i) out.push_back(program->entries.lines[static_cast<std::size_t>(i)].text);
    return out;
  }
  const EntryLine& line(int i) const { return program->entries.lines[static_cast<std::size_t>(i)]; }
};

}  // namespace qf::test
