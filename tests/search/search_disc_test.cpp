// Searching from end to end on a disc made by the disc builder: the search screen, the title
// list of several hundred documents, the viewer reached from it, and the index browser.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "shell/headless_runner.h"
#include "tests/support/temp_folder.h"
#include "tools/qfmkdisc/builder.h"

namespace qf {
namespace {

// 300 documents "Document 1".."Document 300", every one holding "lamb" twice (the last once);
// the even ones by "Smith, John Q", the odd ones by "Smith, Jane".
struct BuiltDisc {
  test::TempFolder source, disc, home;
  BuiltDisc() {
    source.write("disc.txt", "database: db\n");
    source.write("db/database.txt", "code: DB\ntitle: Test base\nkind: text\nprefix: TB\n");
    std::string contents;
    for (int i = 0; i < 300; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "d/%03d.txt", i);
      if (i % 150 == 0) contents += "Part " + std::to_string(i / 150 + 1) + "\n";
      contents += std::string("    doc: ") + name + "\n";
      const std::string body = i == 299 ? "The last lamb here.\n"
                                        : "The lamb of god number " + std::to_string(i) + ".\nA second line with the lamb again.\n";
      source.write(std::string("db/") + name, "Title: Document " + std::to_string(i + 1) + "\nAuthor: " +
                                                  (i % 2 == 0 ? "Smith, John Q" : "Smith, Jane") + "\n\n" + body);
    }
    source.write("db/contents.txt", contents);
    std::string error;
    built = qfmkdisc::build_disc(source.path(), disc.path() / "cd", {}, error) == 0;
    EXPECT_TRUE(built) << error;
  }
  bool built = false;
};

struct DiscRun {
  HeadlessSession session;
  explicit DiscRun(BuiltDisc& d, std::string_view keys) : session(d.home.path(), {d.disc.path() / "cd"}) {
    session.run(std::string("Enter ") + std::string(keys));  // Enter accepts the licence
  }
  std::string row(int r) const {
    std::string t = session.row_text(r);
    const std::size_t end = t.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : t.substr(0, end + 1);
  }
  // Cells as the program wrote them (code page 437), n from column c.
  std::string cells(int r, int c, int n) {
    std::string t;
    for (int i = c; i < c + n; ++i) t.push_back(static_cast<char>(session.machine().video.char_at(r, i)));
    return t;
  }
  int beeps() const {
    int n = 0;
    for (const auto& t : session.tones()) n += t.frequency == 200 ? 1 : 0;
    return n;
  }
};

class SearchDiscTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { disc_ = new BuiltDisc; }
  static void TearDownTestSuite() {
    delete disc_;
    disc_ = nullptr;
  }
  static BuiltDisc* disc_;
};
BuiltDisc* SearchDiscTest::disc_ = nullptr;

TEST_F(SearchDiscTest, AWordListsItsTitlesAndOpensThemWithTheHitsMarked) {
  ASSERT_TRUE(disc_->built);
  DiscRun list(*disc_, "Enter lamb Enter F10");
  EXPECT_EQ(list.cells(4, 58, 20), "    300       300   ");
  EXPECT_EQ(list.row(10), "│ Document 1                                                                   │");
  EXPECT_EQ(list.session.attr(10, 2), 113);
  DiscRun direct(*disc_, "Enter lamb F10");  // F10 in the word field evaluates, then lists
  EXPECT_EQ(direct.row(10), "│ Document 1                                                                   │");
  EXPECT_EQ(direct.cells(4, 58, 13), "    300      ");
  DiscRun doc(*disc_, "Enter lamb Enter F10 Enter");
  EXPECT_EQ(doc.row(0).substr(35), "Document 1");
  EXPECT_EQ(doc.row(1), "The lamb of god number 0.");
  EXPECT_EQ(doc.session.attr(1, 4), 79);  // the query's word is marked
  EXPECT_EQ(doc.session.attr(1, 0), doc.session.attr(1, 9));
}

TEST_F(SearchDiscTest, F10OnTheOperatorOfTheHighestLineMarksTheWordsOfEveryLine) {
  ASSERT_TRUE(disc_->built);
  // Up from the empty fourth line leaves the bar on the third line's operator; its words count.
  DiscRun doc(*disc_, "Enter lamb Enter Enter god Enter Enter number Enter Up F10 Enter");
  EXPECT_EQ(doc.row(0).substr(35), "Document 1");
  EXPECT_EQ(doc.row(1), "The lamb of god number 0.");
  EXPECT_EQ(doc.session.attr(1, 4), 79);   // lamb
  EXPECT_EQ(doc.session.attr(1, 12), 79);  // god
  EXPECT_EQ(doc.session.attr(1, 16), 79);  // number
}

TEST_F(SearchDiscTest, F3ReadsOnThroughTheDocumentsFound) {
  ASSERT_TRUE(disc_->built);
  DiscRun next(*disc_, "Enter lamb Enter F10 Enter F3 F3");
  EXPECT_EQ(next.row(0).substr(35), "Document 3");
  DiscRun back(*disc_, "Enter lamb Enter F10 Enter F3 F3 Shift-F3");
  EXPECT_EQ(back.row(0).substr(35), "Document 2");
  // Past the last document found: the list again, with a beep, the last entry current.
  DiscRun last(*disc_, "Enter lamb Enter F10 End Enter F3");
  EXPECT_EQ(last.row(22), "│ Document 300                                                                 │");
  EXPECT_EQ(last.session.attr(22, 2), 113);
  EXPECT_EQ(last.beeps(), 1);
  DiscRun first(*disc_, "Enter lamb Enter F10 Enter Shift-F3");
  EXPECT_EQ(first.row(10), "│ Document 1                                                                   │");
  EXPECT_EQ(first.beeps(), 1);
}

TEST_F(SearchDiscTest, F10AndShiftF10LeadOnAtTheEndsOfADocument) {
  ASSERT_TRUE(disc_->built);
  DiscRun ahead(*disc_, "Enter lamb Enter F10 Enter F10 F10");
  EXPECT_EQ(ahead.row(0).substr(35), "Document 2");
  // Both hits are on the screen: the first F10 beeps and arms, the second leads on.
  DiscRun armed(*disc_, "Enter lamb Enter F10 Enter F10");
  EXPECT_EQ(armed.row(0).substr(35), "Document 1");
  EXPECT_EQ(armed.beeps(), 1);
  // Before the first hit of the first document: the list again, with a beep.
  DiscRun before(*disc_, "Enter lamb Enter F10 Enter Shift-F10 Shift-F10");
  EXPECT_EQ(before.row(10), "│ Document 1                                                                   │");
  EXPECT_GE(before.beeps(), 2);
  // In the middle of the list Shift-F10 leads back to the document before.
  DiscRun previous(*disc_, "Enter lamb Enter F10 Down Down Enter Shift-F10 Shift-F10");
  EXPECT_EQ(previous.row(0).substr(35), "Document 2");
}

TEST_F(SearchDiscTest, AuthorQueries) {
  ASSERT_TRUE(disc_->built);
  struct Case {
    const char* keys;
    const char* count;
  } cases[] = {
      {"Down Enter smith Enter", "    300   "},
      {"Down Enter smith, Space j Enter", "    300   "},
      {"Down Enter smith, Space john Enter", "    150   "},
      {"Down Enter smith, Space john Space q Enter", "    150   "},
      {"Down Enter smith, Space jane Enter", "    150   "},
      {"Down Enter smith, Space john Space r Enter", " No Documents Found "},
  };
  for (const Case& c : cases) {
    DiscRun r(*disc_, c.keys);
    EXPECT_EQ(r.cells(4, 58, static_cast<int>(std::string(c.count).size())), c.count) << c.keys;
  }
  DiscRun typed(*disc_, "Down Enter Smith, Space John Enter");
  EXPECT_EQ(typed.cells(4, 23, 11), "Smith, John");  // shown as typed, searched in lower case
  EXPECT_EQ(typed.cells(4, 58, 10), "    150   ");
}

TEST_F(SearchDiscTest, TheBrowserHandsItsKeyToTheTitlesAndTheViewer) {
  ASSERT_TRUE(disc_->built);
  DiscRun browse(*disc_, "Right Enter la");
  EXPECT_EQ(browse.cells(2, 24, 36), "Find: la____________________________");
  int bar = -1;
  for (int r = 4; r <= 22; ++r)
    if (browse.session.attr(r, 22) == 113) bar = r;
  ASSERT_GE(bar, 4);
  EXPECT_EQ(browse.cells(bar, 23, 11), " 300 \xB3 lamb");
  DiscRun doc(*disc_, "Right Enter lamb Enter Enter");
  EXPECT_EQ(doc.row(0).substr(35), "Document 1");
  EXPECT_EQ(doc.session.attr(1, 4), 79);
}

// The title list has lines of its own: the contents opened after it show their first level,
// and Down moves on in it.
TEST_F(SearchDiscTest, TheContentsAfterATitleListShowTheirOwnEntries) {
  ASSERT_TRUE(disc_->built);
  DiscRun run(*disc_, "Enter lamb Enter F10 Down Esc Esc c Down");
  const std::string screen = run.session.screen_text();
  EXPECT_EQ(screen.find("Document 1 "), std::string::npos);
  int part1 = -1, part2 = -1;
  for (int r = 3; r < 24; ++r) {
    if (run.row(r).find("Part 1") != std::string::npos) part1 = r;
    if (run.row(r).find("Part 2") != std::string::npos) part2 = r;
  }
  ASSERT_GT(part1, 0);
  EXPECT_EQ(part2, part1 + 1);
  const int column = static_cast<int>(run.row(part2).find("Part 2"));
  EXPECT_EQ(run.session.attr(part1, column), 31);
  EXPECT_EQ(run.session.attr(part2, column), 113);
}

}  // namespace
}  // namespace qf
