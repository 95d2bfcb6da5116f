// The title list of the documents found: slices of 75 moving by 50, whole entries highlighted,
// Home and End over a result of several hundred documents.
#include <gtest/gtest.h>

#include "catalogue/title_list.h"
#include "tests/search/screen_fixture.h"

namespace qf::test {
namespace {

struct Titles : ScreenFixture {
  Titles(int documents, int found, const std::vector<int>& long_titles = {}) {
    write_catalogue(*this, documents, long_titles);
    for (int d = 0; d < found; ++d) p().search.result_docs.add(d);
  }
  int show(std::string_view script) {
    return run(script, [](Program& q) {
      show_found_titles(q, 0, nullptr);
      return 0;
    });
  }
  // The rows (10-22) whose whole inner width carries the highlight.
  std::vector<int> highlighted() const {
    std::vector<int> rows;
    for (int r = 10; r <= 22; ++r) {
      bool all = true;
      for (int c = 1; c <= 78; ++c) all = all && attr(r, c) == 113;
      if (all) rows.push_back(r);
    }
    return rows;
  }
  std::string title_at(int r) const {
    std::string t = cells(r, 2, 30);
    return t.substr(0, t.find_last_not_of(' ') + 1);
  }
  std::string slice_start() const { return p().titles.lines[0].text; }
  Program& p() const { return *program; }
};

std::string downs(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += " Down";
  return s;
}

TEST(TitleListTest, ShowsThirteenTitlesWithTheFirstHighlighted) {
  Titles t(400, 300);
  t.show("");
  EXPECT_EQ(t.ch(9, 0), 218);  // the window's frame, rows 9-23
  EXPECT_EQ(t.ch(23, 79), 217);
  EXPECT_EQ(t.title_at(10), "Title 1");
  EXPECT_EQ(t.title_at(22), "Title 13");
  EXPECT_EQ(t.highlighted(), std::vector<int>{10});
  EXPECT_EQ(t.cells(24, 0, 80).find("Arrow Keys Move, Enter Key Selects, ESCape to prev menu, F1 for Help"), 6u);
}

TEST(TitleListTest, SlicesMoveBehindASteadyScreen) {
  struct Case {
    std::string keys;
    const char* top;        // title on row 10
    int highlight;          // row
    const char* slice;      // first title of the slice held
    int beeps;
  } cases[] = {
      {downs(69), "Title 58", 22, "Title 1", 0},
      {downs(71), "Title 60", 22, "Title 51", 0},   // past the 70th: the slice moved
      {downs(71) + " Up", "Title 60", 21, "Title 51", 0},
      {downs(71) + " Home", "Title 1", 10, "Title 1", 0},
      {" PgDn", "Title 13", 10, "Title 1", 0},
      {" PgDn PgDn PgDn PgDn PgDn PgDn", "Title 73", 10, "Title 51", 0},
      {" PgDn PgDn PgDn PgDn PgDn PgDn PgUp", "Title 61", 10, "Title 51", 0},
      {" Up", "Title 1", 10, "Title 1", 1},
      {" PgUp", "Title 1", 10, "Title 1", 1},
      {" Home", "Title 1", 10, "Title 1", 1},
      {" End", "Title 288", 22, "Title 226", 0},
      {" End Down", "Title 288", 22, "Title 226", 1},
      {" End End", "Title 288", 22, "Title 226", 1},
      {" End PgDn", "Title 288", 22, "Title 226", 1},
      {" End Up", "Title 288", 21, "Title 226", 0},
      {" End Home", "Title 1", 10, "Title 1", 0},
      {" x", "Title 1", 10, "Title 1", 1},
  };
  for (const Case& c : cases) {
    Titles t(400, 300);
    t.show(c.keys);
    EXPECT_EQ(t.title_at(10), c.top) << c.keys;
    EXPECT_EQ(t.highlighted(), std::vector<int>{c.highlight}) << c.keys;
    EXPECT_EQ(t.slice_start(), c.slice) << c.keys;
    EXPECT_EQ(t.beeps(), c.beeps) << c.keys;
  }
}

TEST(TitleListTest, UpFarFromTheEndBringsTheSliceBefore) {
  Titles t(400, 300);
  std::string keys = " End";
  for (int i = 0; i < 70; ++i) keys += " Up";
  t.show(keys);
  EXPECT_EQ(t.slice_start(), "Title 176");  // moved back by 50 once the rank fell below 10
  EXPECT_EQ(t.highlighted(), std::vector<int>{10});
  EXPECT_EQ(t.title_at(10), "Title 230");
}

TEST(TitleListTest, EndOfTwoHundredBuildsTheLastSlice) {
  Titles t(400, 200);
  t.show("End");
  EXPECT_EQ(t.slice_start(), "Title 126");
  EXPECT_EQ(t.title_at(22), "Title 200");
  EXPECT_EQ(t.highlighted(), std::vector<int>{22});
}

// End and Home in a long list read the titles of a slice in blocks of the catalogue, not a
// record at a time: a handful of the file's reads and seeks for each key.
TEST(TitleListTest, EndAndHomeInALongListAreAFewReadsOfTheCatalogue) {
  // The file calls a run of the list makes, once the catalogue is open.
  auto calls = [](std::string_view keys) {
    Titles t(20000, 20000, {19990, 19995});
    auto made = [&t] { return t.machine.dos.calls(platform::DosOp::read) + t.machine.dos.calls(platform::DosOp::seek); };
    const int before = made();
    t.show(keys);
    EXPECT_EQ(t.title_at(10), keys.ends_with("End") ? "Title 19990" : "Title 1") << keys;
    return made() - before;
  };
  const int first = calls("");
  const int end = calls("End") - first;
  const int home = calls("End Home") - first - end;
  EXPECT_LE(first, 6);
  EXPECT_LE(end, 6);
  EXPECT_LE(home, 6);
}

TEST(TitleListTest, AnEntryOfTwoLinesMovesAsOne) {
  Titles t(10, 10, {1});
  t.show("Down");
  EXPECT_EQ(t.title_at(11).substr(0, 7), "Title 2");
  EXPECT_EQ(t.cells(12, 2, 4), "    ");  // the continuation line is indented
  EXPECT_EQ(t.highlighted(), (std::vector<int>{11, 12}));
  Titles u(10, 10, {1});
  u.show("Down Down");
  EXPECT_EQ(u.highlighted(), std::vector<int>{13});
  EXPECT_EQ(u.title_at(13), "Title 3");
  Titles w(10, 10, {1});
  w.show("Down Down Up");
  EXPECT_EQ(w.highlighted(), (std::vector<int>{11, 12}));
}

TEST(TitleListTest, PgDnReachesTheLastLineOfAListOfTwoLineEntries) {
  std::vector<int> all;
  for (int d = 0; d < 20; ++d) all.push_back(d);
  // 40 lines in a view of 13: the last page cannot begin at the first line of an entry.
  Titles t(20, 20, all);
  t.show("PgDn PgDn PgDn PgDn");
  EXPECT_EQ(t.title_at(21).substr(0, 8), "Title 20");
  EXPECT_EQ(t.cells(22, 2, 4), "    ");  // its continuation line at the bottom
  EXPECT_EQ(t.title_at(11).substr(0, 8), "Title 15");
  EXPECT_EQ(t.highlighted(), (std::vector<int>{11, 12}));  // the first entry shown whole
  EXPECT_EQ(t.beeps(), 0);
  Titles u(20, 20, all);
  u.show("PgDn PgDn PgDn PgDn PgDn");
  EXPECT_EQ(u.title_at(21).substr(0, 8), "Title 20");
  EXPECT_EQ(u.beeps(), 1);  // at the end
}

TEST(TitleListTest, AShortListMakesAShortWindow) {
  Titles t(10, 3);
  t.show("Down Down Down");
  EXPECT_EQ(t.ch(13, 0), 192);  // bottom frame right below the three titles
  EXPECT_EQ(t.highlighted(), std::vector<int>{12});
  EXPECT_EQ(t.beeps(), 1);
}

TEST(TitleListTest, NothingFoundBeepsAndOneFoundOpensTheDocument) {
  Titles none(10, 0);
  none.show("");
  EXPECT_EQ(none.beeps(), 1);
  EXPECT_EQ(none.ch(9, 0), 0);
  Titles one(10, 1);
  one.show("");  // the viewer is asked for the document at once (this catalogue has no files)
  EXPECT_FALSE(one.p().ui.window(WindowId::title_list).created);
  EXPECT_NE(one.ch(9, 0), 218);
}

TEST(TitleListTest, EscapeClosesTheList) {
  Titles t(10, 5);
  EXPECT_EQ(t.show("Down Esc"), 0);
  EXPECT_EQ(t.ch(9, 0), 0);
  EXPECT_FALSE(t.p().ui.window(WindowId::title_list).open);
}

// Documents the search counted but the catalogue index does not list: the list says why it
// cannot be shown, and the screen below comes back whole after a key.
TEST(TitleListTest, DocumentsMissingFromTheCatalogueIndexAreSaidSo) {
  for (const std::string& idx : {std::string(), std::string(4, '\0')}) {
    Titles t(400, 3);
    t.home.write("MENUTEXT.IDX", idx);
    t.p().catalogue.load_index(t.p().platform.dos, "MENUTEXT.IDX");
    const std::string before = t.row(10);
    std::string shown;
    int attr = 0;
    t.machine.keyboard.on_snapshot([&] {
      shown = t.cells(10, 2, 72);
      attr = t.attr(10, 2);
    });
    t.show("@screen x");
    EXPECT_EQ(shown, "No titles to show: MENUTEXT.IDX does not list these documents -- any key") << idx.size();
    EXPECT_EQ(attr, 31) << idx.size();
    EXPECT_EQ(t.beeps(), 1) << idx.size();
    EXPECT_EQ(t.machine.keyboard.keys_left(), 0u);
    EXPECT_EQ(t.row(10), before) << "the screen below is restored";
  }
}

}  // namespace
}  // namespace qf::test
