// Catalogue entries appended to the shared list: wrapping, continuations, attached audio clips
// and where each call leaves the caller.
#include "catalogue/contents.h"
#include "catalogue/entry_list.h"

#include <gtest/gtest.h>

#include "tests/catalogue/entry_list_fixture.h"
#include "tools/qfmkdisc/catalogue.h"

namespace qf {
namespace {

using namespace test;

// The first two texts stay on one line: 76 characters fill it, and a blank written behind them is
// the same as the record's padding. The third, 90 long, breaks at its blank after 70 characters;
// the fourth has no blank, so it is cut at 76 and its other 24 follow an indent of four.
TEST(EntryList, LongTextsWrapAtABlank) {
  const std::string t76(76, 'x');
  const std::string t90 = std::string(70, 'a') + " " + std::string(19, 'b');
  CatalogueFixture f;
  f.open_catalogue({title_entry("A0000001.txt", t76), title_entry("A0000002.txt", std::string(76, 'y') + " "),
                    title_entry("A0000003.txt", t90), title_entry("A0000004.txt", std::string(100, 'n'))});
  int n = 1;
  // The call moves n past the records it used, so one variable carries the loop along: four
  // records take it from 1 to 5.
  for (int i = 0; i < 4; ++i) f.p().catalogue.append_entry(f.p().entries, n, SectionKind::other);
  EXPECT_EQ(f.lines(), (std::vector<std::string>{t76, std::string(76, 'y'), std::string(70, 'a'),
                                                 "    " + std::string(19, 'b') + " ", std::string(76, 'n'),
                                                 "    " + std::string(24, 'n') + " "}));
  EXPECT_EQ(f.line(0).kind, 'S');
  EXPECT_EQ(f.line(3).kind, 'C');
  EXPECT_EQ(n, 5);
}

TEST(EntryList, SeventySevenCharactersWithABlankAtTheEnd) {
  CatalogueFixture f;
  // The text field keeps a blank at position 76 only when something follows it; a 'C' after it
  // makes the second line of four blanks, nothing and one blank.
  f.open_catalogue({title_entry("A0000001.txt", std::string(76, 'y') + " z"), other_record()});
  int n = 1;
  f.p().catalogue.append_entry(f.p().entries, n, SectionKind::other);
  // The blank at position 76 is the break itself and is dropped, so the first line keeps all 76
  // characters and only the z moves down.
  EXPECT_EQ(f.lines(), (std::vector<std::string>{std::string(76, 'y'), "    z "}));
}

TEST(EntryList, ContinuationsJoinAndWrap) {
  CatalogueFixture f;
  f.open_catalogue({title_entry("GEN00001.txt", "Genesis"), continuation(" chapter one"), continuation("+more"),
                    continuation(std::string(40, 'w') + " " + std::string(30, 'v')), continuation(std::string(90, 'q')),
                    other_record()});
  int n = 1;
  EXPECT_EQ(f.p().catalogue.append_entry(f.p().entries, n, SectionKind::other), 0);
  // Joining gives 7 + 12 + 5 = 24 characters; the 40 w make 64, and the break falls on the blank
  // before the v. The next continuation does not fit behind the 30 v, so it starts another line,
  // where the indent of 4 leaves room for 72 of the 90 q and the other 18 are lost.
  EXPECT_EQ(f.lines(), (std::vector<std::string>{"Genesis chapter one+more" + std::string(40, 'w'),
                                                 "    " + std::string(30, 'v') + " ",
                                                 std::string(4, ' ') + std::string(72, 'q')}));
  EXPECT_EQ(f.line(0).code, "GEN00001.txt");
  EXPECT_EQ(f.line(1).kind, 'C');
  // The title and its four continuations are records 1 to 5; the call returns with record 6
  // already read, for the caller to judge.
  EXPECT_EQ(n, 6);
  EXPECT_EQ(f.p().catalogue.record().type, 'M');
}

// The clip's name goes to the entry's audio field and the clip's own text is dropped, yet the
// continuation behind it still joins the title's text.
TEST(EntryList, AudioRecordAfterAnEntryIsAttached) {
  CatalogueFixture f;
  f.open_catalogue({title_entry("GEN00001.txt", "Genesis 1"), audio_entry("01020304.aud", "read aloud"),
                    continuation(" (KJV)"), title_entry("GEN00002.txt", "Genesis 2")});
  int n = 1;
  EXPECT_EQ(f.p().catalogue.append_entry(f.p().entries, n, SectionKind::other), 0);
  EXPECT_EQ(f.lines(), (std::vector<std::string>{"Genesis 1 (KJV)"}));
  EXPECT_EQ(f.line(0).audio, "01020304.aud");
  EXPECT_EQ(n, 4);
  EXPECT_EQ(f.p().catalogue.record().type, 'S');
}

TEST(EntryList, StandAloneAudioRecords) {
  // Record 2 stands between the title and the audio record, so the clip has no entry to attach to;
  // starting at 3 makes the audio record the first one read.
  const std::vector<std::string> rs = {title_entry("GEN00001.txt", "Genesis 1"), other_record(),
                                       audio_entry("01020304.aud", "A reading"), continuation(" of Genesis"),
                                       other_record(), heading("NEXT", 40, "Another list")};
  {
    CatalogueFixture f;
    f.open_catalogue(rs);
    int n = 3;
    EXPECT_EQ(f.p().catalogue.append_entry(f.p().entries, n, SectionKind::other), 0);
    // Passed over with its continuation: the caller looks at the record after them, which ends
    // the list however it goes on.
    EXPECT_EQ(f.p().entries.count, 0);
    EXPECT_EQ(f.p().catalogue.record().type, 'M');
    EXPECT_EQ(n, 5);
  }
  {
    CatalogueFixture f;
    f.open_catalogue(rs);
    int n = 3;
    EXPECT_EQ(f.p().catalogue.append_entry(f.p().entries, n, SectionKind::a_family), 0);
    EXPECT_EQ(f.lines(), (std::vector<std::string>{"A reading of Genesis"}));
    EXPECT_EQ(f.line(0).kind, 'A');
    // A clip standing alone has its name in code, where an attached clip has it in audio.
    EXPECT_EQ(f.line(0).code, "01020304.aud");
    EXPECT_EQ(f.line(0).number, 0);
  }
  {
    CatalogueFixture f;
    f.open_catalogue({audio_entry("01020304.aud", "last")});
    int n = 1;
    EXPECT_EQ(f.p().catalogue.append_entry(f.p().entries, n, SectionKind::other), -1);
    EXPECT_EQ(f.p().entries.count, 0);
  }
}

TEST(EntryList, TitleEntriesAreLeavesAndTheLastRecordEndsTheFile) {
  CatalogueFixture f;
  f.open_catalogue({heading("PART1", 30, "Part one"), title_entry("GEN00001.txt", "Genesis 1")});
  int n = 1;
  EXPECT_EQ(f.p().catalogue.append_entry(f.p().entries, n, SectionKind::other), 0);
  // This call returns -1 for the end of the file and still adds its entry, so a caller must not
  // take -1 to mean that nothing was appended.
  EXPECT_EQ(f.p().catalogue.append_entry(f.p().entries, n, SectionKind::other), -1);
  ASSERT_EQ(f.p().entries.count, 2);
  EXPECT_EQ(f.line(0).number, 30);
  EXPECT_EQ(f.line(0).code, "PART1");
  EXPECT_EQ(f.line(1).number, 0);
  EXPECT_EQ(f.line(1).code, "GEN00001.txt");
}

TEST(EntryList, StopsAtTheLineLimit) {
  std::vector<std::string> rs;
  // Each text wraps to two lines, so 100 entries would need 200 and the limit is met before the
  // records run out.
  for (int i = 0; i < 100; ++i) rs.push_back(title_entry("X0000001.txt", std::string(70, 'a') + " " + std::string(20, 'b')));
  CatalogueFixture f;
  f.open_catalogue(rs);
  int n = 1;
  while (f.p().entries.count < MAX_ENTRY_LINES && f.p().catalogue.append_entry(f.p().entries, n, SectionKind::other) == 0) {
  }
  EXPECT_EQ(f.p().entries.count, MAX_ENTRY_LINES);
  // The limit falls between the two lines of the 90th entry.
  f.p().entries.count = 179;
  int m = 1;
  f.p().catalogue.append_entry(f.p().entries, m, SectionKind::other);
  EXPECT_EQ(f.p().entries.count, MAX_ENTRY_LINES);
  // Only slot 179 was free, so the entry's first line takes it and the 20 b are dropped.
  EXPECT_EQ(f.line(179).text, std::string(70, 'a'));
}

TEST(EntryList, PreparedLevelOneIsKeptAsBuilt) {
  CatalogueFixture f;
  // One header, the record passed over, then the database entry, whose section head is record 4.
  f.open_catalogue({header_record("disc"), other_record(), heading("DB", 4, "Test base", "DB"),
                    heading("HEAD", 0, "Contents"), title_entry("GEN00001.txt", "Genesis"), continuation(" 1"),
                    title_entry("GEN00002.txt", "Exodus")});
  CatalogueState& c = f.p().catalogue;
  prepare_contents(c, f.p().contents, f.p().entries, 0);
  const EntryList& copy = f.p().contents.level1_copy;
  // Records 5 and 6 make one entry and record 7 the other; the section head, record 4, is not
  // listed itself. The copy and the shared list are both checked, since preparing the level fills
  // both.
  ASSERT_EQ(copy.count, 2);
  EXPECT_EQ(copy.lines[0].text, "Genesis 1");
  EXPECT_EQ(copy.lines[1].code, "GEN00002.txt");
  EXPECT_EQ(f.p().entries.count, 2);
  EXPECT_EQ(f.p().entries.lines[0].text, "Genesis 1");
  EXPECT_EQ(f.p().contents.prepared_section, 4);
}

// The disc builder checks that an entry's lines fit by wrapping its records as the program
// does; any difference would let it write lists that the program shows otherwise.
TEST(EntryList, TheBuilderWrapsRecordsAsTheProgramShowsThem) {
  const std::vector<std::vector<std::string>> entries = {
      {"Genesis", " chapter one", "+more", std::string(40, 'w') + " " + std::string(30, 'v')},
      {std::string(76, 'y') + " z"},
      {std::string(90, 'n')},                            // no blank: cut at the width
      {" " + std::string(80, 'b')},                      // the only blank at the start
      {std::string(70, 'a') + " " + std::string(19, 'b'), std::string(90, 'q')},
      {std::string(60, 'c'), " " + std::string(10, 'd') + " " + std::string(20, 'e')},
  };
  for (const auto& texts : entries) {
    std::vector<std::string> records{title_entry("A0000001.txt", texts[0])};
    for (std::size_t i = 1; i < texts.size(); ++i) records.push_back(continuation(texts[i]));
    records.push_back(other_record());
    CatalogueFixture f;
    f.open_catalogue(records);
    int n = 1;
    f.p().catalogue.append_entry(f.p().entries, n, SectionKind::other);
    std::vector<std::string> built = qfmkdisc::entry_lines(texts);
    // A built line longer than the width is cut, as the program does with the 90 q behind their
    // indent. Without std::min, resize would lengthen the shorter lines with NUL characters and
    // the comparison would fail.
    for (std::string& line : built) line.resize(std::min(line.size(), ENTRY_LINE_WIDTH));
    EXPECT_EQ(f.lines(), built) << texts[0];
  }
}

}  // namespace
}  // namespace qf
