// The demo disc that setup.sh builds next to the program: what a user meets on it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "figures/image_decoder.h"
#include "shell/headless_runner.h"
#include "tests/support/temp_folder.h"
#include "tools/qfmkdisc/catalogue.h"

namespace {
namespace fs = std::filesystem;

const fs::path DEMO = fs::path(QF_BINARY_DIR) / "demo-disc";

// Reads the menu records and the document index afresh for each test. The helpers follow the menu
// as the tests do: an entry's number names a record, and the list it opens starts at the record
// after that one.
class DemoDisc : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here keeps the test body from running, so the bodies can rely on both files having
    // been read.
    if (!fs::exists(DEMO / "MENUTEXT.DAT")) GTEST_SKIP() << "no demo disc at " << DEMO;
    dat_ = qf::test::read_file(DEMO / "MENUTEXT.DAT");
    idx_ = qf::test::read_file(DEMO / "MENUTEXT.IDX");
  }
  // Records are numbered from 1 and take 128 bytes, of which the last two are left out: record 3
  // starts at byte 256. `n` must be from 1 to records(), as 0 would wrap round to a huge offset.
  std::string record(unsigned n) const { return dat_.substr((n - 1) * 128, 126); }
  unsigned records() const { return static_cast<unsigned>(dat_.size() / 128); }
  static unsigned number(const std::string& r) {
    unsigned v = 0;
    // The number stands in columns 20 to 24. Other characters are passed over, so "  123" gives
    // 123 and a blank field gives 0.
    for (std::size_t i = 20; i < 25; ++i) {
      if (r[i] >= '0' && r[i] <= '9') v = v * 10 + static_cast<unsigned>(r[i] - '0');
    }
    return v;
  }
  static std::string text(const std::string& r) {
    // The text runs from column 26 to the end of the record, padded with spaces that would spoil
    // an exact comparison.
    std::string t = r.substr(26);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  }
  // The texts of the entries of the list that follows record `start`.
  std::vector<std::string> list(unsigned start) const {
    std::vector<std::string> out;
    for (unsigned n = start + 1; n <= records(); ++n) {
      const std::string r = record(n);
      // A list has no stored length: it ends at the first record of another type, or at the end of
      // the menu. Continuations (C) belong to the entry before them, so they are passed over
      // without ending the list.
      if (r[0] != 'S' && r[0] != 'A' && r[0] != 'C') break;
      if (r[0] != 'C') out.push_back(text(r));
    }
    return out;
  }
  unsigned find_entry(unsigned start, const std::string& entry_text) const {
    for (unsigned n = start + 1; n <= records(); ++n) {
      const char type = record(n)[0];
      if (type != 'S' && type != 'A' && type != 'C') break;
      // Only the entry's own record is compared, so a text that goes on in a C record is matched
      // by its first part.
      if (type == 'S' && text(record(n)) == entry_text) return n;
    }
    // The failure is recorded without stopping the test, and the start record is returned so that
    // the caller still has a record it can read.
    ADD_FAILURE() << "no entry " << entry_text;
    return start;
  }
  unsigned title_record(unsigned doc) const {
    std::uint32_t v = 0;
    // Each document has four bytes in the index, lowest byte first, so the loop goes from the
    // highest down: 2C 01 00 00 gives 300. The cast keeps bytes from 80h up from being
    // sign-extended.
    for (int b = 3; b >= 0; --b) v = (v << 8) | static_cast<unsigned char>(idx_[doc * 4 + static_cast<unsigned>(b)]);
    return v;
  }

  std::string dat_;
  std::string idx_;
};

TEST_F(DemoDisc, ThreeDatabasesWithTheirContents) {
  // `h` counts the leading '*' records. One more record comes before the databases, so with h = 2
  // they are records 4, 5 and 6.
  unsigned h = 0;
  while (record(h + 1)[0] == '*') ++h;
  const std::string kjv = record(h + 2);
  const std::string devil = record(h + 3);
  EXPECT_EQ(text(kjv), "The Holy Bible, King James Version");
  EXPECT_EQ(text(devil), "The Devil's Dictionary, by Ambrose Bierce");
  EXPECT_EQ(text(record(h + 4)), "Readings from the Bible, spoken");
  // The list must end here, which shows there is no fourth database.
  EXPECT_NE(record(h + 5)[0], 'S');

  const auto testaments = list(number(kjv));
  ASSERT_EQ(testaments.size(), 5u);  // a table, a chart, a map, the two testaments
  EXPECT_EQ(testaments[3], "The Old Testament");
  EXPECT_EQ(testaments[4], "The New Testament");
  // From here each step finds an entry by its text and follows its number to the next list: the
  // Bible, the Old Testament, then Psalms.
  const unsigned old_testament = find_entry(number(kjv), "The Old Testament");
  EXPECT_EQ(list(number(record(old_testament))).size(), 39u);
  const unsigned psalms = find_entry(number(record(old_testament)), "Psalms");
  ASSERT_GT(psalms, 0u);
  const auto chapters = list(number(record(psalms)));
  ASSERT_EQ(chapters.size(), 152u);  // the whole book, its chapter table, 150 chapters
  EXPECT_EQ(chapters[0], "Psalms, the whole book");
  EXPECT_EQ(chapters[151], "Psalms 150");
  // The first 24 characters are the fixed part of the title; what follows them is left open.
  EXPECT_EQ(chapters[1].substr(0, 24), "The chapters of Psalms: ");

  const auto devil_top = list(number(devil));
  ASSERT_EQ(devil_top.size(), 3u);  // the preface, a chart, the letters
  const unsigned letters = find_entry(number(devil), "The entries, from A to Z");
  EXPECT_GE(list(number(record(letters))).size(), 20u);
}

// The welcome and publisher screens say how many databases the disc holds and name each.
TEST_F(DemoDisc, TheWelcomeAndPublisherScreensNameEveryDatabase) {
  unsigned h = 0;
  while (record(h + 1)[0] == '*') ++h;
  const std::string titles[] = {text(record(h + 2)), text(record(h + 3)), text(record(h + 4))};
  for (const char* file : {"msgtext", "publish.txt"}) {
    SCOPED_TRACE(file);
    const std::string shown = qf::test::read_file(DEMO / file);
    EXPECT_NE(shown.find("three databases"), std::string::npos);
    for (const std::string& t : titles) EXPECT_NE(shown.find(t), std::string::npos) << t;
  }
}

TEST_F(DemoDisc, EveryChapterAndBookIsADocument) {
  // A remainder would mean an index entry cut short.
  ASSERT_EQ(idx_.size() % 4, 0u);
  unsigned kjv = 0;
  unsigned whole_books = 0;
  for (unsigned d = 0; d < idx_.size() / 4; ++d) {
    // The index must lead to an entry record (S) and not, say, to a continuation or a list's
    // heading.
    const std::string r = record(title_record(d));
    ASSERT_EQ(r[0], 'S') << d;
    ASSERT_NE(r[1], ':') << d;
    // The document's file name starts at column 2, and its first two letters tell the Bible's
    // documents from the others.
    if (r.substr(2, 2) == "KJ") ++kjv;
    if (text(r).find("the whole book") != std::string::npos) ++whole_books;
  }
  // The 1189 chapters and the 66 whole books are separate documents, so the Bible has 1255 in the
  // index.
  EXPECT_EQ(kjv, 1189u + 66u);
  EXPECT_EQ(whole_books, 66u);

  // The whole of Genesis is document 0, well over 100 KB, and carries wide tables.
  const std::string genesis = record(title_record(0)).substr(2, 9);
  // A file lies in a folder named by the first four characters of its name: KJ012.txt would be
  // QF/KJ01/KJ012.txt.
  const fs::path file = DEMO / "QF" / genesis.substr(0, 4) / genesis;
  ASSERT_TRUE(fs::exists(file)) << file;
  EXPECT_GT(fs::file_size(file), 100u * 1024);
  const std::string doc = qf::test::read_file(file);
  const std::size_t star = doc.find("*KJ");
  ASSERT_NE(star, std::string::npos);
  // The document names its table after a '*'; the name is nine characters long, so the star itself
  // is stepped over.
  const std::string table = doc.substr(star + 1, 9);
  std::istringstream lines(qf::test::read_file(DEMO / "QF" / table.substr(0, 4) / table));
  std::size_t widest = 0;
  for (std::string line; std::getline(lines, line);) widest = std::max(widest, line.size());
  // getline leaves a carriage return on the line, so 80 characters may measure 81. More than 81
  // means a line wider than 80 either way.
  EXPECT_GT(widest, 81u);
}

// Every entry, with its continuations, wraps into list lines that fit the list windows.
TEST_F(DemoDisc, EveryEntryFitsItsListLines) {
  std::size_t continued = 0;
  for (unsigned n = 1; n <= records(); ++n) {
    const std::string r = record(n);
    if (r[0] != 'S' && r[0] != 'A') continue;
    // The padded text is passed on with its trailing spaces, not trimmed as text() does.
    std::vector<std::string> texts{r.substr(26)};
    unsigned m = n + 1;
    // A clip's record may stand between an entry and its continuations. In a run of S, A, C the A
    // is stepped over, so that the C is still joined to the S.
    if (r[0] == 'S' && m <= records() && record(m)[0] == 'A') ++m;  // its clip
    for (; m <= records() && record(m)[0] == 'C'; ++m) texts.push_back(record(m).substr(26));
    if (texts.size() > 1) ++continued;
    for (const std::string& line : qfmkdisc::entry_lines(texts)) EXPECT_LE(line.size(), 76u) << n;
  }
  // Without a continued entry on the disc, the joining above would pass untested.
  EXPECT_GT(continued, 0u);
}

TEST_F(DemoDisc, HelpForEveryScreenAndTheMessageBlocks) {
  const std::string help = qf::test::read_file(DEMO / "helptext");
  for (int topic : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 18, 19, 20, 21, 23, 24}) {
    // The space after the number keeps topic 1 from matching the marker of topic 10.
    const std::string marker = "#H" + std::to_string(topic) + " ";
    const std::size_t at = help.find(marker);
    // A marker counts only at the start of the file or of a line, not within the help's own text.
    EXPECT_TRUE(at == 0 || (at != std::string::npos && help[at - 1] == '\n')) << "topic " << topic;
  }
  const std::string messages = qf::test::read_file(DEMO / "msgtext");
  // The first block must open the file with nothing before it; the other two must each stand alone
  // on a line ended by CR LF.
  EXPECT_EQ(messages.find("#M0\r\n"), 0u);
  EXPECT_NE(messages.find("\r\n#M1\r\n"), std::string::npos);
  EXPECT_NE(messages.find("\r\n#M2\r\n"), std::string::npos);
  for (const char* name : {"disclaim.txt", "publish.txt", "search.dat", "browse.dat", "DEVIL/exclude.wrd",
                           "KJV/words.idx", "DEVIL/authors.idx"}) {
    EXPECT_TRUE(fs::exists(DEMO / name)) << name;
  }
}

// The figures that the contents and the documents' selections open, and the publisher's
// picture, are on the disc and read whole by the program's decoder.
TEST_F(DemoDisc, EveryFigureIsOnTheDiscAndDecodes) {
  std::set<std::string> figures;
  for (unsigned n = 1; n <= records(); ++n) {
    const std::string r = record(n);
    // The nine-character name fills columns 2 to 10, so its extension is at column 7. The set
    // counts a figure once even if several entries open it.
    if (r[0] == 'S' && r.substr(7, 4) == ".scf") figures.insert(r.substr(2, 9));
  }
  EXPECT_EQ(figures.size(), 3u);
  std::set<std::string> selected;
  for (const auto& entry : fs::recursive_directory_iterator(DEMO / "QF")) {
    if (entry.path().extension() != ".txt") continue;
    const std::string doc = qf::test::read_file(entry.path());
    const std::size_t log = doc.find("$Log{");
    if (log == std::string::npos) continue;
    // Only the part from "$Log{" to the next closing brace is searched, so a figure's name
    // elsewhere in the document does not count as a selection.
    const std::string head = doc.substr(log, doc.find('}', log) - log);
    for (std::size_t at = head.find(".scf"); at != std::string::npos; at = head.find(".scf", at + 1)) {
      // Five characters before the extension and the four of ".scf" make the name. The check keeps
      // the start from falling before the beginning of the text.
      if (at >= 5) selected.insert(head.substr(at - 5, 9));
    }
  }
  // Sets are compared both ways: a figure reached only from the contents fails here, and so does
  // one reached only from a document.
  EXPECT_EQ(selected, figures) << "the selections open the same figures as the contents";
  // The publisher's picture lies at the top of the disc and is no menu entry, so it is added by
  // hand.
  std::vector<fs::path> files{DEMO / "publish.scf"};
  for (const std::string& name : figures) files.push_back(DEMO / "QF" / name.substr(0, 4) / name);
  int compressed = 0;
  for (const fs::path& file : files) {
    ASSERT_TRUE(fs::exists(file)) << file;
    qf::ImageDecoder d(std::make_unique<qf::ImageBytes>(qf::test::read_file(file)));
    std::vector<std::uint8_t> pixels(qf::IMAGE_PIXELS);
    // The count returned must fill the whole picture; a file that ends early would give fewer
    // pixels.
    EXPECT_EQ(d.decode_pixels(pixels), pixels.size()) << file;
    EXPECT_TRUE(d.ok()) << file << ": " << qf::image_status_text(d.status());
    // Three different pixel values are the least that passes, so a plain two-colour picture counts
    // as blank too.
    EXPECT_GT(std::set<std::uint8_t>(pixels.begin(), pixels.end()).size(), 2u) << file << " is blank";
    compressed += d.compressed() ? 1 : 0;
  }
  // The three figures and the publisher's picture make four, so each of them has to be compressed.
  EXPECT_EQ(compressed, 4) << "drawn figures pay for compression";
}

// F1 on the operator of a query line tells how to choose the operator.
TEST_F(DemoDisc, HelpOnTheOperatorFieldExplainsTheOperators) {
  qf::test::TempFolder home;
  qf::HeadlessSession s(home.path(), {DEMO});
  // Publisher screen, disclaimer, the Bible, the Word index; a word leads to line 2's operator.
  s.run("Enter Enter Enter Enter god Enter F1");
  // The text is looked for on the screen that is showing when the key script has run out.
  EXPECT_NE(s.screen_text().find("Space changes it"), std::string::npos) << s.screen_text();
  EXPECT_NE(s.screen_text().find("NOT  documents found above but not by this line"), std::string::npos);
}

// Help on the Search and Browse menus tells what Escape does there: it asks whether to leave.
TEST_F(DemoDisc, HelpOnTheSearchAndBrowseMenusTellsWhatEscapeDoes) {
  qf::test::TempFolder home;
  qf::HeadlessSession search(home.path(), {DEMO});
  search.run("Enter Enter Enter F1 Space");
  EXPECT_NE(search.screen_text().find("Escape asks whether to leave"), std::string::npos) << search.screen_text();
  // A new session starts again from the first screen, as the one before is still in help. Its keys
  // differ only by the Right that moves along the bar before F1.
  qf::HeadlessSession browse(home.path(), {DEMO});
  browse.run("Enter Enter Enter Right F1 Space");
  EXPECT_NE(browse.screen_text().find("Escape asks whether to leave"), std::string::npos) << browse.screen_text();
}

}  // namespace
