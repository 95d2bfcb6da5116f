// The search screen as the user meets it: the Search menu, query lines, operators, counts and
// messages, each at its row and column.
#include <gtest/gtest.h>

#include "search/search_menu.h"
#include "tests/search/screen_fixture.h"

namespace qf::test {
namespace {

struct SearchScreen : ScreenFixture {
  SearchScreen() { write_index(*this, make_index(in_blocks(word_keys()))); }
  int search(std::string_view script) {
    return run(script, [](Program& q) {
      int row = 0;
      return run_search_menu(search_parts(q), WindowId::search_menu, row).key;
    });
  }
};

struct SearchScreenTest : ::testing::Test, SearchScreen {};

TEST_F(SearchScreenTest, AWordAndEnterShowsBothCountsAndOpensTheNextOperator) {
  search("Enter cat Enter");
  EXPECT_EQ(cells(2, 58, 20), "Documents   Combined");
  EXPECT_EQ(cells(3, 60, 17), "Found     Matches");
  EXPECT_EQ(cells(4, 17, 36), "Use : cat___________________________");
  EXPECT_EQ(cells(4, 58, 20), "      4         4   ");
  EXPECT_EQ(attr(4, 58), 31);
  EXPECT_EQ(cells(5, 16, 5), " AND ");
  EXPECT_EQ(attr(5, 16), 159);
  EXPECT_EQ(cells(24, 0, 80).find("Arrow Keys Move, Space bar toggles operator"), 1u);
  EXPECT_EQ(beeps(), 0);
}

TEST_F(SearchScreenTest, EveryMessageStandsAtColumn58) {
  const std::string excluded = std::string("cut") + '\0' + '\0';
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"c", "Search Key too Short"},
      {"cat sat*", "No WildCard Phrases "},
      {"c*t?", "Excessive Wild Cards"},
      {"w*", "Excessive Wild Cards"},
      {"cat [1000] sat", " Bad (2) Proximity  "},
      {"cat [3 sat", " Bad (2) Proximity  "},
      {"cat cut", " Word 2 Excluded    "},
      {"dog", " Word 1 Not Found   "},
      {"cat --", " Word 2 Not Found   "},
      {"cat [0] sat", " No Documents Found "},
  };
  for (const Case& c : cases) {
    SearchScreen t;
    t.p().catalogue.excluded.assign(excluded);
    t.search("Enter" + typed(c.line) + " Enter");
    EXPECT_EQ(t.cells(4, 58, 20), c.message) << c.line;
    EXPECT_EQ(t.attr(4, 58), 207) << c.line;
    EXPECT_EQ(t.beeps(), 1) << c.line;
    EXPECT_EQ(t.cells(5, 16, 5), "     ") << c.line;  // the cursor stays in the word field
  }
  SearchScreen t;
  t.p().search.work.phrase.memory_limit = 2;
  t.search("Enter" + typed("cat sat") + " Enter");
  EXPECT_EQ(t.cells(4, 58, 20), " Not enough memory  ");
  EXPECT_EQ(t.attr(4, 58), 207);
  EXPECT_EQ(t.attr(4, 77), 0);  // left from " Searching ", which blanked the columns first
}

TEST_F(SearchScreenTest, MessagesStandOnTheRowOfTheirLine) {
  search("Enter cat Enter Enter sat Enter Enter dog Enter");
  EXPECT_EQ(cells(6, 58, 20), " Word 1 Not Found   ");
  EXPECT_EQ(attr(6, 58), 207);
  EXPECT_EQ(cells(5, 58, 20), "      4         4   ");  // the lines above keep their counts
  EXPECT_EQ(cells(6, 16, 5), " AND ");
}

TEST_F(SearchScreenTest, TypingLimits) {
  search("Enter Space " + std::string(31, 'x'));
  EXPECT_EQ(beeps(), 2);  // the leading blank and the 31st character
  EXPECT_EQ(cells(4, 23, 31), std::string(30, 'x') + " ");
  EXPECT_EQ(p().search.criteria.lines[0], std::string(30, 'x'));
}

TEST_F(SearchScreenTest, UpperCaseIsShownAsTypedAndSearchedInLowerCase) {
  search("Enter CaT Enter");
  EXPECT_EQ(cells(4, 23, 3), "CaT");
  EXPECT_EQ(p().search.criteria.lines[0], "cat");
  EXPECT_EQ(cells(4, 58, 13), "      4      ");
}

TEST_F(SearchScreenTest, SpaceCyclesTheOperators) {
  const char* labels[] = {" AND ", "  OR ", " NOT ", " OFF ", " AND "};
  for (int n = 0; n < 5; ++n) {
    SearchScreen t;
    std::string keys = "Enter cat Enter";
    for (int i = 0; i < n; ++i) keys += " Space";
    t.search(keys);
    EXPECT_EQ(t.cells(5, 16, 5), labels[n]) << n;
    EXPECT_EQ(t.attr(5, 16), 159);
  }
}

TEST_F(SearchScreenTest, OperatorsCombineFromTheTopAndRefreshOnLeaving) {
  // cat AND cut: nothing; then line 1 becomes OR, and leaving its field refreshes the column.
  search("Enter cat Enter Enter cut Enter Up Space Down");
  EXPECT_EQ(cells(5, 58, 20), "      1         5   ");
  EXPECT_EQ(cells(5, 16, 5), "  OR ");
  EXPECT_EQ(attr(5, 16), 15);
  EXPECT_EQ(cells(6, 16, 5), " AND ");  // Down went on to line 2's operator
  SearchScreen t;
  t.search("Enter cat Enter Enter cut Enter");
  EXPECT_EQ(t.cells(5, 58, 20), "      1       Zero  ");
  EXPECT_EQ(t.attr(5, 71), 31);
  SearchScreen u;  // NOT and OFF
  u.search("Enter cat Enter Space Space Enter cat Enter Space Space Space Enter sat Enter");
  EXPECT_EQ(u.cells(5, 58, 20), "      4       Zero  ");
  EXPECT_EQ(u.cells(6, 58, 20), "      4       Zero  ");
  EXPECT_EQ(u.p().search.result_docs.count(), 0);
}

TEST_F(SearchScreenTest, UpFromAnEmptyLineRemovesItsOperator) {
  search("Enter cat Enter Up");
  EXPECT_EQ(cells(5, 16, 6), "     :");
  EXPECT_EQ(attr(5, 16), 15);
  EXPECT_EQ(p().search.criteria.operators[1], QueryOperator::NONE);
  EXPECT_EQ(cells(5, 71, 7), "       ");
}

TEST_F(SearchScreenTest, TheLastLineBeepsOnAnUnchangedEnter) {
  std::string keys = "Enter";
  const char* words[] = {"cat", "sat", "cut", "the", "cart", "alpha", "beta"};
  for (const char* w : words) keys += std::string(" ") + w + " Enter Enter";
  keys.resize(keys.size() - 6);  // no Enter on the last operator: it is not there
  search(keys + " Enter");
  EXPECT_EQ(cells(10, 23, 4), "beta");
  EXPECT_EQ(cells(10, 58, 13), "     20      ");
  EXPECT_EQ(beeps(), 1);
}

TEST_F(SearchScreenTest, BackspaceEmptiesALineAndItsCounts) {
  search("Enter cat Enter Enter sat Enter Left Backspace Backspace Backspace");
  EXPECT_EQ(cells(5, 23, 5), "_____");
  EXPECT_EQ(cells(5, 58, 21), std::string(21, ' '));
}

TEST_F(SearchScreenTest, ALineEmptiedWithBackspaceNoLongerTakesPartInTheCombination) {
  // cat AND cut AND sat finds nothing; emptying the middle line leaves cat AND sat.
  search("Enter cat Enter Enter cut Enter Enter sat Enter Up Up Right Backspace Backspace Backspace");
  EXPECT_EQ(cells(5, 58, 21), std::string(21, ' '));
  EXPECT_EQ(cells(6, 58, 20), "      4         4   ");
  EXPECT_EQ(p().search.result_docs.count(), 4);
  // Recombining later (leaving line 2's operator field) still passes the empty line over.
  SearchScreen t;
  t.search("Enter cat Enter Enter cut Enter Enter sat Enter Up Up Right Backspace Backspace Backspace Left Down Up");
  EXPECT_EQ(t.cells(5, 71, 7), "       ");
  EXPECT_EQ(t.cells(6, 58, 20), "      4         4   ");
  // An emptied first line: the lines below start from nothing.
  SearchScreen u;
  u.search("Enter cat Enter Space Enter cut Enter Up Up Backspace Backspace Backspace");
  EXPECT_EQ(u.cells(5, 58, 20), "      1         1   ");
  EXPECT_EQ(u.p().search.result_docs.count(), 1);
}

// A line that found nothing and was then emptied is no dead end: every way off it works as on
// a line never typed, and F10 lists the titles of the lines above.
TEST(SearchScreenEmptied, ALineEmptiedAfterAFailedSearchLetsTheUserMoveOn) {
  const std::string failed = "Enter cat Enter Enter dog Enter Backspace Backspace Backspace";
  struct Case {
    const char* keys;
    int row, column;  // where the cursor then stands
  } cases[] = {
      {"Up", 4, 26},      // to line 0's word field, after "cat"
      {"Left", 5, 23},    // to the line's operator field (no cursor there: it stays put)
      {"F10 Esc", 5, 23}, // the title list, and back to the emptied line
  };
  for (const Case& c : cases) {
    SearchScreen t;
    write_catalogue(t, 10);
    t.search(failed + " " + c.keys);
    EXPECT_EQ(t.beeps(), 1) << c.keys;  // only the one of " Word 1 Not Found  "
    EXPECT_EQ(t.cells(5, 58, 20), std::string(20, ' ')) << c.keys;
    EXPECT_EQ(t.machine.video.cursor_row(), c.row) << c.keys;
    EXPECT_EQ(t.machine.video.cursor_column(), c.column) << c.keys;
  }
  SearchScreen up;
  up.search(failed + " Up");
  EXPECT_EQ(up.cells(5, 16, 6), "     :");  // the emptied line gives up its operator
  EXPECT_EQ(up.p().search.criteria.operators[1], QueryOperator::NONE);
  // F10 lists cat's four documents.
  SearchScreen titles;
  write_catalogue(titles, 10);
  titles.search(failed + " F10");
  EXPECT_EQ(titles.p().search.result_docs.count(), 4);
  EXPECT_EQ(titles.cells(10, 2, 7), "Title 2") << titles.row(10);
  // Line 0 has nothing above it: an emptied first line searches, as it does untouched.
  SearchScreen first;
  first.search("Enter dog Enter Backspace Backspace Backspace Up");
  EXPECT_EQ(first.cells(4, 58, 20), " No Documents Found ");
}

TEST_F(SearchScreenTest, F2StartsAgainAndEscapeLeaves) {
  int r = search("Enter cat Enter F2");
  EXPECT_EQ(r, -999);
  EXPECT_EQ(cells(4, 17, 36), "Use : ______________________________");
  EXPECT_EQ(cells(5, 16, 5), "     ");
  SearchScreen t;
  r = t.run("Enter cat Enter Esc Esc", [](Program& q) {
    int row = 0;
    return run_search_menu(search_parts(q), WindowId::search_menu, row).key;
  });
  EXPECT_EQ(r, KEY_ESCAPE);
  EXPECT_FALSE(t.p().search.index.postings_a.is_open());
}

// A damaged postings file may give a document no word positions: the phrase is not there.
TEST(SearchScreenDamaged, APostingWithoutPositionsHoldsNoPhrase) {
  SearchScreen s;
  write_index(s, make_index(in_blocks({{"cat", {{1, {}}}}, {"dog", {{1, {}}, {2, {4}}}}})));
  s.search("Enter cat Space dog Enter");
  EXPECT_EQ(s.cells(4, 58, 20), " No Documents Found ");
  SearchScreen t;
  write_index(t, make_index(in_blocks({{"cat", {{1, {}}}}, {"dog", {{1, {}}, {2, {4}}}}})));
  t.search("Enter cat Space [2] Space dog Enter");
  EXPECT_EQ(t.cells(4, 58, 20), " No Documents Found ");
}

TEST_F(SearchScreenTest, AMissingIndexShowsItsBox) {
  search("Down Enter x");
  EXPECT_EQ(cells(9, 37, 41), " No indexes available for this selection ");
  EXPECT_EQ(cells(10, 37, 41), "        Press ESCAPE to continue         ");
  EXPECT_EQ(attr(9, 37), 79);
  EXPECT_EQ(beeps(), 2);  // the warning and the key that was not Escape
  SearchScreen t;
  t.search("Down Enter Esc");
  EXPECT_EQ(t.cells(9, 37, 41), std::string(41, '\0'));
  EXPECT_EQ(t.cells(5, 2, 6), "Author");  // the menu is still open
  EXPECT_EQ(t.attr(5, 1), 113);
}

}  // namespace
}  // namespace qf::test
