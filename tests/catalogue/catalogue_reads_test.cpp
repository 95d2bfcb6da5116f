// What a listing of many titles reads of the catalogue: its records lie spread over a file of
// megabytes, and the reads are counted by the headless DOS.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "catalogue/catalogue.h"
#include "platform/headless/headless_platform.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

std::string record(std::string_view head, std::string_view text) {
  std::string r(head);
  r.resize(26, ' ');
  r += text;
  r.resize(CATALOGUE_RECORD_READ, ' ');
  return r + "\r\n";
}

std::string le32(std::uint32_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
          static_cast<char>(v >> 24)};
}

// A header, a database entry, and `documents` title entries each followed by `lines` lines of
// text and then a record that belongs to none of them: 128 bytes x (3 + documents x (2 + lines)).
struct LongCatalogue {
  test::TempFolder folder;
  platform::HeadlessPlatform machine;
  Catalogue catalogue;
  LongCatalogue(int documents, int lines) {
    std::string dat = record("* header", "") + record("*", "") + record("", "");
    dat += record("S:DB       DB       4", "Base");
    std::string idx;
    for (int d = 0; d < documents; ++d) {
      const auto title_at = static_cast<std::uint32_t>(dat.size() / CATALOGUE_RECORD_SIZE + 1);
      char name[16];
      std::snprintf(name, sizeof name, "S D%05d", d);
      dat += record(name, "Title of " + std::to_string(d));
      for (int l = 0; l < lines; ++l) dat += record("C", "line " + std::to_string(l));
      dat += record("M", "");
      idx += le32(title_at);
    }
    folder.write("MENUTEXT.DAT", dat);
    folder.write("MENUTEXT.IDX", idx);
    machine.dos.map_drive('D', folder.path());
    EXPECT_TRUE(catalogue.open(machine.dos, 'D'));
  }
  int reads() const { return machine.dos.calls(platform::DosOp::read); }
};

TEST(CatalogueReads, TwoThousandTitlesAreListedInAFewReads) {
  // 2000 of 2600 documents, over 2.3 MB of records.
  LongCatalogue c(2600, 5);
  DocSet found;
  for (int d = 0; d < 2600; ++d)
    if (d % 13 < 10) found.add(d);
  const int before = c.reads();
  const std::vector<CatalogueDocument> listed = c.catalogue.documents(found);
  EXPECT_LE(c.reads() - before, 8);
  ASSERT_EQ(listed.size(), 2000u);
  EXPECT_EQ(listed.front().name, "D00000");
  EXPECT_EQ(listed.front().title, "Title of 0line 0line 1line 2line 3line 4");
  EXPECT_EQ(listed.back().number, 2596);
  EXPECT_EQ(listed.back().name, "D02596");
  // The large block is given back: a title list reading one entry reads no more than before.
  const int after = c.reads();
  ASSERT_TRUE(c.catalogue.document(1300).has_value());
  EXPECT_EQ(c.catalogue.document(1300)->title, "Title of 1300line 0line 1line 2line 3line 4");
  EXPECT_LE(c.reads() - after, 1);
}

TEST(CatalogueReads, AFewTitlesAreReadAsTheTitleListReadsThem) {
  LongCatalogue c(300, 1);
  DocSet found;
  found.add(5);
  found.add(299);
  found.add(400);  // no such document: not listed
  const std::vector<CatalogueDocument> listed = c.catalogue.documents(found);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].title, "Title of 5line 0");
  EXPECT_EQ(listed[1].name, "D00299");
}

}  // namespace
}  // namespace qf
