// The index browser as the user meets it: find as you type, paging through the whole index,
// and a key chosen into the title list.
#include <gtest/gtest.h>

#include "search/browse.h"
#include "tests/search/screen_fixture.h"

namespace qf::test {
namespace {

// 90 keys in three blocks: ba000-ba029, ca000-ca029, cb000-cb029; key i holds documents i, i+1.
FixtureBlocks browse_blocks() {
  FixtureBlocks blocks;
  int i = 0;
  for (const char* prefix : {"ba", "ca", "cb"}) {
    blocks.emplace_back();
    for (int k = 0; k < 30; ++k, ++i) {
      char key[8];
      std::snprintf(key, sizeof key, "%s%03d", prefix, k);
      blocks.back().push_back(fk(key, {{i, {0}}, {i + 1, {0}}}));
    }
  }
  return blocks;
}

struct Browse : ScreenFixture {
  explicit Browse(const FixtureBlocks& blocks = browse_blocks(), const std::string& stem = "words") {
    write_index(*this, make_index(blocks, 2), stem);
    write_catalogue(*this, 100);
  }
  int browse(std::string_view script, int row = 0) {
    return run(script, [row](Program& q) {
      int r = row;
      return run_browse_menu(search_parts(q), WindowId::browse_menu, r).key;
    });
  }
  std::string key_at(int list_row) const { return cells(4 + list_row, 30, 30); }
  int bar_row() const {
    int found = -1;
    for (int r = 0; r < 19; ++r)
      if (attr(4 + r, 22) == 113) found = found == -1 ? r : -2;
    return found;
  }
};

std::string padded(const std::string& key) { return key + std::string(30 - key.size(), ' '); }

TEST(BrowseTest, OpensOnTheFirstKeyWithTheBarOnTheFirstRow) {
  Browse b;
  b.browse("Enter");
  EXPECT_EQ(b.cells(2, 24, 36), "Find: ______________________________");
  EXPECT_EQ(b.ch(3, 21), 195);
  EXPECT_EQ(b.ch(3, 28), 194);
  EXPECT_EQ(b.ch(3, 61), 180);
  EXPECT_EQ(b.ch(23, 28), 193);
  EXPECT_EQ(b.cells(4, 23, 4), "   2");
  EXPECT_EQ(b.ch(4, 28), 179);
  EXPECT_EQ(b.key_at(0), padded("ba000"));
  EXPECT_EQ(b.key_at(18), padded("ba018"));
  EXPECT_EQ(b.bar_row(), 0);
  EXPECT_EQ(b.cells(24, 0, 80).find("Arrow and PgUp/PgDown move, Enter selects"), 2u);
}

TEST(BrowseTest, TypingFindsTheKeyAndPutsItOnTheThirdRow) {
  struct Case {
    const char* keys;
    const char* first_row;
    int bar;
    const char* field;
  } cases[] = {
      {"c", "ba028", 2, "c_"},
      {"ca", "ba028", 2, "ca_"},
      {"ca Backspace", "ba028", 2, "c_"},   // Backspace does not move the list
      {"CA", "ba028", 2, "CA_"},            // shown as typed, found in lower case
      {"ca01", "ca008", 2, "ca01_"},
      {"b", "ba000", 0, "b_"},              // at the start of the index: the key's own row
      {"ba001", "ba000", 1, "ba001_"},
      {"a", "ba000", 0, "a_"},              // before the first key: the first key
      {"cb02", "cb011", 9, "cb02_"},        // near the end the list stops at the last key...
      {"cb029", "cb027", 2, "cb029_"},      // the last key: the list starts two keys above it
      {"zz", "cb027", 2, "zz_"},            // after the last key: the last key
      {"ca F2", "ba028", 2, "_"},           // F2 empties the field, the list stays
  };
  for (const Case& c : cases) {
    Browse b;
    b.browse(std::string("Enter ") + c.keys);
    EXPECT_EQ(b.key_at(0), padded(c.first_row)) << c.keys;
    EXPECT_EQ(b.bar_row(), c.bar) << c.keys;
    EXPECT_EQ(b.cells(2, 30, static_cast<int>(std::string(c.field).size())), c.field) << c.keys;
  }
}

TEST(BrowseTest, PagesAndEnds) {
  struct Case {
    const char* keys;
    const char* first_row;
    int bar;
    int beeps;
  } cases[] = {
      {"PgDn", "ba016", 0, 0},
      {"PgDn PgDn PgDn", "ca018", 0, 0},
      {"PgDn PgUp", "ba000", 0, 0},
      {"End", "cb011", 18, 0},
      {"End PgDn", "cb011", 18, 0},         // the last page: nothing changes
      {"End Home", "ba000", 0, 0},
      {"End PgUp", "ca025", 18, 0},
      {"Down Down Up", "ba000", 1, 0},
      {"Up", "ba000", 0, 0},
      {"End Down", "cb011", 18, 0},
      {"PgDn PgDn PgDn PgDn PgDn PgDn PgDn", "cb011", 0, 0},
      {"Right Left", "ba000", 0, 0},
      {"\x01", "ba000", 0, 1},
  };
  for (const Case& c : cases) {
    Browse b;
    b.browse(std::string("Enter ") + c.keys);
    EXPECT_EQ(b.key_at(0), padded(c.first_row)) << c.keys;
    EXPECT_EQ(b.bar_row(), c.bar) << c.keys;
    EXPECT_EQ(b.beeps(), c.beeps) << c.keys;
  }
  Browse b;
  b.browse("Enter End Up Up Up");
  EXPECT_EQ(b.bar_row(), 15);
}

// Up and Down move by one key, also after Find has left the last keys above empty rows.
TEST(BrowseTest, UpAndDownMoveByOneKeyNearTheEnd) {
  struct Case {
    const char* keys;
    const char* first_row;
    int bar;
    const char* highlighted;
  } cases[] = {
      {"zz Up Up", "cb027", 0, "cb027"},
      {"zz Up Up Up", "cb011", 15, "cb026"},     // the page fills again from above
      {"zz Up Up Up Up", "cb011", 14, "cb025"},
      {"zz Up Up Up Down", "cb011", 16, "cb027"},
      {"cb029 Down", "cb027", 2, "cb029"},       // the last key: Down stays
      {"ca001 Up Up Up", "ba028", 0, "ba028"},   // an ordinary page moves by one key
  };
  for (const Case& c : cases) {
    Browse b;
    b.browse(std::string("Enter ") + c.keys);
    EXPECT_EQ(b.key_at(0), padded(c.first_row)) << c.keys;
    EXPECT_EQ(b.bar_row(), c.bar) << c.keys;
    if (b.bar_row() >= 0) {
      EXPECT_EQ(b.key_at(b.bar_row()), padded(c.highlighted)) << c.keys;
    }
    EXPECT_EQ(b.beeps(), 0) << c.keys;
  }
}

TEST(BrowseTest, AShortIndexKeepsTheBarOnItsKeys) {
  Browse b({{fk("ant"), fk("bee"), fk("cat"), fk("dog"), fk("eel")}});
  b.browse("Enter Down Down Down Down Down Down Down");
  EXPECT_EQ(b.bar_row(), 4);
  EXPECT_EQ(b.key_at(4), padded("eel"));
  EXPECT_EQ(b.key_at(5), std::string(30, ' '));
  EXPECT_EQ(b.cells(9, 23, 4), "    ");
  EXPECT_EQ(b.p().ui.window(WindowId::index_browser).row_limit, 5);
  Browse e({{fk("ant"), fk("bee"), fk("cat"), fk("dog"), fk("eel")}});
  e.browse("Enter End");
  EXPECT_EQ(e.key_at(0), padded("ant"));
  EXPECT_EQ(e.bar_row(), 4);
}

TEST(BrowseTest, EnterOnTheTenthRowShowsTheKeyOnTheFourthWhileTheTitlesAreOpen) {
  const std::string keys = "Enter Down Down Down Down Down Down Down Down Down Enter";
  Browse b;
  b.browse(keys);
  EXPECT_EQ(b.key_at(0), padded("ba006"));
  EXPECT_EQ(b.key_at(3), padded("ba009"));
  EXPECT_EQ(b.attr(7, 22), 113);
  EXPECT_EQ(b.attr(13, 22), 31);
  EXPECT_EQ(b.cells(10, 2, 8), "Title 10");  // the title list of documents 9 and 10
  EXPECT_EQ(b.cells(11, 2, 8), "Title 11");
  EXPECT_EQ(b.p().search.criteria.lines[0], "ba009");
  EXPECT_EQ(b.p().search.criteria.operators[0], QueryOperator::AND);
  EXPECT_EQ(b.p().search.criteria.operators[1], QueryOperator::NONE);
  EXPECT_EQ(b.p().search.result_docs.count(), 2);
  Browse back;
  back.browse(keys + " Esc");
  EXPECT_EQ(back.key_at(0), padded("ba000"));
  EXPECT_EQ(back.bar_row(), 9);
  // Near the end of the index the list cannot move three rows up: the key stays highlighted.
  Browse end;
  end.browse("Enter End Enter");
  EXPECT_EQ(end.key_at(3), padded("cb029"));
  EXPECT_EQ(end.attr(7, 22), 113);
  Browse end_back;  // ... and back from the titles the last page stands again, the bar on its last row
  end_back.browse("Enter End Enter Esc");
  EXPECT_EQ(end_back.key_at(0), padded("cb011"));
  EXPECT_EQ(end_back.key_at(18), padded("cb029"));
  EXPECT_EQ(end_back.bar_row(), 18);
  Browse found;  // a window of two blocks: the list stays, and so does the highlight
  found.browse("Enter cb02 Enter");
  EXPECT_EQ(found.key_at(0), padded("cb011"));
  EXPECT_EQ(found.key_at(9), padded("cb020"));
  EXPECT_EQ(found.attr(13, 22), 113);
}

TEST(BrowseTest, AuthorsAreShownCapitalisedAndHandOnTheirSurname) {
  Browse b({{fk("de la mare, walter-john"), fk("smith, john q")}}, "authors");
  b.browse("Enter", 1);
  EXPECT_EQ(b.key_at(0), padded("De La Mare, Walter-John"));
  EXPECT_EQ(b.key_at(1), padded("Smith, John Q"));
  EXPECT_EQ(browse_term(IndexKind::authors, "smith, john q"), "smith");
  EXPECT_EQ(browse_term(IndexKind::authors, "st. john, al"), "st");
  EXPECT_EQ(browse_term(IndexKind::words, "ab*cd*"), "ab*");
  EXPECT_EQ(browse_term(IndexKind::words, "abc"), "abc");
}

TEST(BrowseTest, EscapeClosesTheIndexAndTheWindow) {
  Browse b;
  const int r = b.browse("Enter ca Esc Esc");
  EXPECT_EQ(r, KEY_ESCAPE);
  EXPECT_FALSE(b.p().search.index.postings_a.is_open());
  EXPECT_EQ(b.p().ui.window(WindowId::index_browser).top, 1);
  EXPECT_FALSE(b.p().ui.window(WindowId::index_browser).open);
}

}  // namespace
}  // namespace qf::test
