// The database list at start-up and from the bar's Database entry: its window, its keys, what
// a choice loads, and catalogues that are damaged or odd.
#include <gtest/gtest.h>

#include "catalogue/catalogue_state.h"
#include "shell/program.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

using test::FixtureDatabase;
using test::ShellRun;

// Runs the whole program on a made-up disc with a script of keys, then checks the catalogue state
// and the screen it leaves. The first Enter leaves the welcome screen; with several databases the
// start-up list follows, while a single one is chosen without it. Entries start in row 4, and with
// short titles attribute 113 in column 33 marks the highlighted one, against 31 for the others.
// numbered supplies databases DB1, DB2 and so on, their titles padded with x to title_length but
// never cut.
std::vector<FixtureDatabase> numbered(int n, std::size_t title_length = 10) {
  std::vector<FixtureDatabase> v;
  for (int i = 0; i < n; ++i) {
    std::string title = "Database " + std::to_string(i + 1);
    title.resize(std::max(title_length, title.size()), 'x');
    v.push_back({"DB" + std::to_string(i + 1), title, {"Only entry"}});
  }
  return v;
}

TEST(DatabaseChoice, WindowSizeFollowsTheTitles) {
  // Inside its borders the window is two columns wider than the title: 10 characters give left 32
  // and right 32 + 12 + 1 = 45. At 44 the right border reaches column 79, the last one. At 45 it
  // would need column 80, so the window moves left to 78 - 47 = 31, and at 76 it spans the whole
  // screen.
  struct Case {
    std::size_t title_length;
    int left;
    int right;
  } cases[] = {{10, 32, 32 + 12 + 1}, {44, 32, 32 + 46 + 1}, {45, 78 - 47, 78 - 47 + 47 + 1}, {76, 0, 79}};
  for (const Case& c : cases) {
    ShellRun r(numbered(2, c.title_length));
    HeadlessSession& s = r.run("Enter");
    const WindowRecord& w = s.program().ui.window(WindowId::database_list);
    EXPECT_EQ(w.left, c.left) << c.title_length;
    EXPECT_EQ(w.right, c.right) << c.title_length;
    EXPECT_EQ(w.top, 3);
    EXPECT_EQ(w.bottom, 6);
    EXPECT_EQ(r.cells(3, c.left, 1), "┌") << c.title_length;
    EXPECT_EQ(r.cells(4, c.left + 2, 10), "Database 1") << c.title_length;
  }
}

TEST(DatabaseChoice, TitlesAndCodesAreCut) {
  ShellRun r(std::vector<FixtureDatabase>{{"ABCDEFGHI", std::string(80, 't') + "END", {"e"}}, {"X", "Short", {"e"}}});
  HeadlessSession& s = r.run("Enter Enter");
  const CatalogueState& c = s.program().catalogue;
  EXPECT_EQ(c.database(0).title, std::string(76, 't'));
  EXPECT_EQ(c.database(0).code, "ABCDEFGH");  // the ninth character is ignored
  EXPECT_EQ(c.current.code, "ABCDEFGH");
  EXPECT_EQ(c.database(1).code, "X");
}

TEST(DatabaseChoice, OnlyNineteenOfTwentyTwoAreShown) {
  ShellRun r(numbered(24));
  HeadlessSession& s = r.run("Enter End");
  const CatalogueState& c = s.program().catalogue;
  EXPECT_EQ(c.database_count(), 22);
  EXPECT_EQ(s.program().ui.window(WindowId::database_list).bottom, 19 + 4);
  EXPECT_EQ(r.cells(22, 34, 11), "Database 19");
  EXPECT_EQ(r.cells(23, 32, 1), "└");
  EXPECT_EQ(s.attr(22, 33), 113);  // End: the last shown entry
  ShellRun down(numbered(24));
  HeadlessSession& t = down.run("Enter End Down Enter");
  EXPECT_EQ(t.program().catalogue.current.code, "DB19");
}

// At start-up, moving past either end stays put without a beep: four times Down from entry 0 stops
// at 3. Keys the list has no use for beep once.
TEST(DatabaseChoice, KeysMoveTheHighlight) {
  struct Case {
    const char* keys;
    int row;
    int beeps;
  } cases[] = {
      {"Down", 1, 0}, {"Down Down Down Down", 3, 0}, {"Up", 0, 0}, {"End", 3, 0}, {"PgDn Home", 0, 0},
      {"End PgUp", 0, 0}, {"x", 0, 1}, {"Delete", 0, 1},
  };
  for (const Case& c : cases) {
    ShellRun r(numbered(4));
    HeadlessSession& s = r.run("Enter " + std::string(c.keys));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.attr(4 + i, 33), i == c.row ? 113 : 31) << c.keys << " row " << i;
    EXPECT_EQ(static_cast<int>(s.tones().size()), c.beeps) << c.keys;
  }
}

TEST(DatabaseChoice, FromTheBarTheListPassesKeysOn) {
  struct Case {
    const char* keys;  // after the start-up choice of entry 1, and D on the bar
    BarItem current_item;
    std::string code;
    int beeps;
  } cases[] = {
      {"Enter", BarItem::search, "DB2", 0},  // the same database again: Search becomes current
      {"Up Enter", BarItem::search, "DB1", 0},
      {"Down Enter", BarItem::search, "DB3", 0},
      {"Up Up", BarItem::database, "DB2", 1},         // past the top beeps
      {"Down Esc", BarItem::change_exit, "DB2", 0},   // Escape: the selection stays, the bar asks to exit
      {"Down Right", BarItem::printer, "DB2", 0},
      {"Down p", BarItem::printer, "DB2", 0},         // a bar key moves the bar
      {"x", BarItem::database, "DB2", 1},
  };
  for (const Case& c : cases) {
    ShellRun r(numbered(3));
    HeadlessSession& s = r.run("Enter Down Enter d " + std::string(c.keys));
    const Program& p = s.program();
    EXPECT_EQ(p.shell.current_item, c.current_item) << c.keys;
    EXPECT_EQ(p.catalogue.current.code, c.code) << c.keys;
    EXPECT_EQ(static_cast<int>(s.tones().size()), c.beeps) << c.keys;
  }
}

// With Num Lock on, keypad 2 moves the list's bar down, until a Search or Browse screen has been
// opened; showing the contents gives the keypad back to the list, and so does the next disc.
TEST(DatabaseChoice, KeypadDigitsAfterASearch) {
  const struct {
    const char* keys;  // after the welcome screen and the start-up choice of the first database
    std::string code;  // chosen by "2 Enter" in the list from the bar
    int beeps;
  } cases[] = {
      {"d", "DB2", 0},
      {"Enter Esc d", "DB1", 2},         // a search screen (no index: one beep), then 2 stays a digit
      {"b Enter Esc d", "DB1", 2},       // the same after the index browser
      {"Enter Esc c d", "DB2", 1},       // the contents come between
      {"Enter Esc e Enter Enter Enter d", "DB2", 1},  // the disc started again (Change CD-ROM Disc)
  };
  for (const auto& c : cases) {
    ShellRun r(numbered(3));
    r.numlock = true;
    HeadlessSession& s = r.run("Enter Enter " + std::string(c.keys) + " 2 Enter");
    EXPECT_EQ(s.program().catalogue.current.code, c.code) << c.keys;
    EXPECT_EQ(static_cast<int>(s.tones().size()), c.beeps) << c.keys;
  }
}

TEST(DatabaseChoice, EscapeRestoresTheSelection) {
  ShellRun r(numbered(3));
  // Here n declines the exit question that Escape brings up, and the last d opens the list again.
  HeadlessSession& s = r.run("Enter Down Enter d Down Esc n d");
  // Reopened: the highlight is on the chosen database again.
  EXPECT_EQ(s.attr(5, 33), 113);
  EXPECT_EQ(s.attr(6, 33), 31);
  EXPECT_EQ(s.program().catalogue.current.selection, 1);
}

TEST(DatabaseChoice, OneDatabaseIsListedFromTheBar) {
  ShellRun r;
  HeadlessSession& s = r.run("Enter d");
  EXPECT_EQ(r.cells(4, 34, 14), "The Holy Bible");
  EXPECT_EQ(s.attr(4, 33), 113);
  EXPECT_EQ(s.program().shell.current_item, BarItem::database);
}

TEST(DatabaseChoice, ExcludedWordsAreLoadedOnAChoiceOnly) {
  ShellRun r(numbered(2));
  r.disc.write("DB1/exclude.wrd", "the\nand\n");
  r.disc.write("DB2/EXCLUDE.WRD", "of\n");
  HeadlessSession& s = r.run("Enter Enter");
  EXPECT_TRUE(s.program().catalogue.excluded.contains("and"));

  // Choosing the same database from the bar does not read exclude.wrd again.
  ShellRun again(numbered(2));
  again.disc.write("DB1/exclude.wrd", "the\n");
  HeadlessSession& t = again.run("Enter Enter d Enter");
  EXPECT_TRUE(t.program().catalogue.excluded.contains("the"));
  // DB1 has no exclude.wrd on this disc, so "of" can only come from the change to DB2.
  ShellRun other(numbered(2));
  other.disc.write("DB2/exclude.wrd", "of\n");
  HeadlessSession& u = other.run("Enter Enter d Down Enter");
  EXPECT_TRUE(u.program().catalogue.excluded.contains("of"));
  EXPECT_EQ(r.trimmed(0), std::string(34, ' ') + "Database 1");
  EXPECT_EQ(other.trimmed(0), std::string(34, ' ') + "Database 2");
}

// DEMO is treated apart from other codes: the choice moves to entry 1, yet the current title, code
// and excluded words stay those of KJV. So selection and code need not name the same database.
TEST(DatabaseChoice, ADemoEntryKeepsTheDatabaseBefore) {
  ShellRun r(std::vector<FixtureDatabase>{{"KJV", "The Holy Bible", {"e"}}, {"DEMO", "A guided tour", {"e"}}});
  r.disc.write("KJV/exclude.wrd", "the\n");
  HeadlessSession& s = r.run("Enter Enter d Down Enter");
  const Program& p = s.program();
  EXPECT_EQ(p.catalogue.current.title, "The Holy Bible");
  EXPECT_EQ(p.catalogue.current.code, "KJV");
  EXPECT_EQ(p.catalogue.current.selection, 1);
  EXPECT_EQ(p.shell.database_choice, 1);
  EXPECT_TRUE(p.catalogue.excluded.contains("the"));
}

TEST(DatabaseChoice, HeaderRecordsAndThePackedMark) {
  struct Case {
    std::string catalogue;
    bool packed;
    int headers;
    std::string first_title;
  } cases[] = {
      {test::catalogue_bytes(test::ONE_DATABASE, "* packed store"), true, 1, "The Holy Bible"},
      {test::catalogue_bytes(test::ONE_DATABASE, "* Packed store"), false, 1, "The Holy Bible"},
      {test::catalogue_record("* disc") + test::catalogue_record("*packed on a later header") +
           test::catalogue_record("S: skipped although it is an entry") + test::two_code_record("", "KJV", 6, "Bible") +
           test::catalogue_record("M") + test::two_code_record("HEAD", "", 0, "head"),
       false, 2, "Bible"},
  };
  for (const Case& c : cases) {
    ShellRun r;
    r.disc.write("MENUTEXT.DAT", c.catalogue);
    HeadlessSession& s = r.run("Enter");
    const CatalogueState& cat = s.program().catalogue;
    EXPECT_EQ(cat.packed(), c.packed) << c.first_title;
    EXPECT_EQ(cat.header_count(), c.headers);
    EXPECT_EQ(cat.database(0).title, c.first_title);
    EXPECT_EQ(cat.database_count(), 1);
  }
}

TEST(DatabaseChoice, DamagedCatalogues) {
  struct Case {
    const char* name;
    std::string catalogue;
    const char* message;
  } cases[] = {
      {"empty", "", " No database on this disc. "},
      {"headers only", test::catalogue_record("* a") + test::catalogue_record("* b"), " No database on this disc. "},
      {"no entry after the skipped record",
       test::catalogue_record("*") + test::catalogue_record("S: skipped") + test::catalogue_record("M"),
       " No database on this disc. "},
      {"short", "* a header cut sho", " No database on this disc. "},
  };
  for (const Case& c : cases) {
    ShellRun r;
    r.disc.write("MENUTEXT.DAT", c.catalogue);
    r.disc.write("MENUTEXT.IDX", std::string(4, '\0'));  // a document without a title entry: no record named
    HeadlessSession& s = r.run("Enter @screen Enter");
    ASSERT_EQ(s.snapshots().size(), 1u) << c.name;
    EXPECT_NE(s.snapshots()[0].find(c.message), std::string::npos) << c.name;
    EXPECT_FALSE(s.ended_by_script()) << c.name;
    EXPECT_TRUE(r.screen_has("Quillfinder -- Search in Seconds")) << c.name;
  }
}

// A catalogue cut short: what a database entry or MENUTEXT.IDX names lies past its end. The
// dialog of a catalogue that cannot be read, with the reason in its colours between its
// questions and its farewell; any key ends the program.
TEST(DatabaseChoice, ACatalogueThatLacksWhatItNamesCannotBeRead) {
  struct Case {
    const char* what;
    std::string index;
    std::vector<std::string> lines;  // the reason, broken at blanks into lines of 40
  } cases[] = {
      {"a database's head past the end", std::string(4, '\0'),
       {"MENUTEXT.DAT is damaged: it holds 3", "records, and its database LOST names", "record 9999"}},
      {"a title entry past the end", std::string("\x02\0\0\0\x07\0\0\0", 8),
       {"MENUTEXT.DAT is damaged: it holds 3", "records, and MENUTEXT.IDX names record 7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = [&](ShellRun& r, const std::string& keys) -> HeadlessSession& {
      r.disc.write("MENUTEXT.DAT", test::catalogue_record("*") + test::catalogue_record("M") +
                                       test::two_code_record("", "LOST", 9999, "Section beyond the end"));
      r.disc.write("MENUTEXT.IDX", c.index);
      return r.run(keys);
    };
    ShellRun shown;
    HeadlessSession& s = run(shown, "Enter");  // the script ends at the dialog
    const std::vector<std::string> rows = test::lines_of(s.screen_text());
    EXPECT_EQ(rows[8].substr(20, 23), " Cannot find database. ");
    EXPECT_EQ(rows[12].substr(12, 42), "   it can be recognized.                  ");
    for (std::size_t i = 0; i < 3; ++i) {
      std::string line = " " + (i < c.lines.size() ? c.lines[i] : std::string());
      line.resize(42, ' ');
      EXPECT_EQ(rows[13 + i].substr(12, 42), i < c.lines.size() ? line : std::string(42, ' ')) << s.screen_text();
    }
    EXPECT_EQ(rows[16].substr(14, 38), "     Quillfinder exiting now..        ");
    for (int row = 13; row < 13 + static_cast<int>(c.lines.size()); ++row) {
      EXPECT_EQ(s.attr(row, 12), 79) << row;
      EXPECT_EQ(s.attr(row, 53), 79) << row;
    }
    EXPECT_TRUE(s.program().catalogue.current.title.empty());
    // Any key ends the program: the exit notice, never the bar.
    ShellRun left;
    HeadlessSession& after = run(left, "Enter x");
    EXPECT_FALSE(after.ended_by_script());
    EXPECT_TRUE(left.screen_has("Quillfinder -- Search in Seconds"));
  }
}

}  // namespace
}  // namespace qf
