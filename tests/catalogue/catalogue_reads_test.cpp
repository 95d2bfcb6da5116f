// What a listing of many titles reads of the catalogue: its records lie spread over a file of
// megabytes, and the reads are counted by the headless DOS.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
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

// A record the file held when it was opened and no longer gives is damage, not the end of the
// records: the catalogue says why, and counts the documents whose titles it could not give.
// The end of an intact file is the end.
TEST(CatalogueReads, ARecordThatCannotBeReadIsTheCataloguesFault) {
  constexpr int DOCUMENTS = 600;  // each takes 3 records from record 5 on: 1804 records
  const auto title_at = [](int d) { return 3 * d + 5; };
  const auto documents_titled = [&](int from, int to) {
    int n = 0;
    for (int d = 0; d < DOCUMENTS; ++d) n += title_at(d) >= from && title_at(d) <= to;
    return n;
  };
  const struct {
    const char* what;
    std::function<void(LongCatalogue&)> strike;
    std::string fault;
    int unread;
  } cases[] = {
      {"intact", [](LongCatalogue&) {}, "", 0},
      {"cut to 1000 records while it is read",
       [](LongCatalogue& c) { std::filesystem::resize_file(c.folder.path() / "MENUTEXT.DAT", 1000 * 128); },
       "MENUTEXT.DAT was cut short while it was read: it now holds 128000 of the 230912 bytes it held when it was opened",
       documents_titled(1001, 1804)},
      // From the second block of 128 records on, as a disc that the drive no longer reads.
      {"reads that fail",
       [](LongCatalogue& c) {
         for (int n = 1; n <= 2000; ++n) c.machine.dos.faults.push_back({platform::DosOp::read, c.reads() + n});
       },
       "MENUTEXT.DAT cannot be read", documents_titled(129, 1804)},
      {"a read that gives half",
       [](LongCatalogue& c) {
         c.machine.dos.faults.push_back({platform::DosOp::read, c.reads() + 1, platform::FaultEffect::short_count});
       },
       "MENUTEXT.DAT cannot be read", documents_titled(193, 256)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    LongCatalogue c(DOCUMENTS, 1);
    EXPECT_EQ(c.catalogue.fault(), "");
    k.strike(c);
    std::vector<int> unread;
    const auto listed = c.catalogue.documents_by_database(&unread);
    EXPECT_EQ(c.catalogue.fault(), k.fault);
    ASSERT_EQ(unread.size(), listed.size());
    int unread_all = 0, listed_all = 0;
    for (std::size_t i = 0; i < listed.size(); ++i) {
      unread_all += unread[i];
      listed_all += static_cast<int>(listed[i].size());
    }
    EXPECT_EQ(unread_all, k.unread);
    EXPECT_EQ(listed_all, DOCUMENTS - k.unread);
  }
  // The walk to the end of an intact file ends there, with no fault.
  LongCatalogue c(DOCUMENTS, 1);
  EXPECT_EQ(c.catalogue.record_count(), 1804);
  EXPECT_EQ(c.catalogue.read_record(1805), -1);
  EXPECT_EQ(c.catalogue.fault(), "");
}

}  // namespace
}  // namespace qf
