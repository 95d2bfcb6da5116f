// The mouse as a user meets it on the demo disc: a click on a bar entry, a menu entry or a
// list row chooses it as Enter would, the wheel moves lists and scrolls the viewer, and a click
// anywhere else, or on a dialog, does nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "shell/headless_runner.h"
#include "shell/program.h"
#include "ui/keys.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

namespace fs = std::filesystem;

// Welcome, publisher and disclaimer, then the database list; one more Enter is the Bible's bar.
constexpr std::string_view TO_DATABASES = "Enter Enter ";
constexpr std::string_view TO_BAR = "Enter Enter Enter ";
// The search for "light" and its title list (Genesis, the whole book on row 11; Exodus, the
// whole book on row 14).
constexpr std::string_view TO_TITLES = "Enter Enter Enter Enter light Enter F10 ";

class Mouse : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(demo_ / "MENUTEXT.DAT")) GTEST_SKIP() << "no demo disc at " << demo_;
  }
  HeadlessSession& run(std::string_view keys) {
    session_ = std::make_unique<HeadlessSession>(home_.path(), std::vector<fs::path>{demo_});
    session_->run(keys);
    return *session_;
  }
  static bool has(const std::string& screen, std::string_view text) { return screen.find(text) != std::string::npos; }

 private:
  fs::path demo_ = fs::path(QF_BINARY_DIR) / "demo-disc";
  test::TempFolder home_;
  std::unique_ptr<HeadlessSession> session_;
};

TEST_F(Mouse, AClickOnABarEntryOpensItAndOnAMenuEntryChoosesIt) {
  // Browse's entry on the bar, then Authors in its menu: the authors' browser.
  HeadlessSession& s = run(std::string(TO_BAR) + "Click:2:13 @screen Click:5:14 @screen");
  ASSERT_EQ(s.snapshots().size(), 2u);
  EXPECT_TRUE(has(s.snapshots()[0], "│ Words    │"));
  EXPECT_TRUE(has(s.snapshots()[1], "Find: ______"));
  EXPECT_TRUE(s.tones().empty());

  // A click on the open entry opens it again without a beep; a click beside the menu or on the
  // bar's frame does nothing; Change/Exit's entry opens its menu.
  HeadlessSession& t = run(std::string(TO_BAR) + "Click:2:13 @screen Click:2:13 Click:20:70 Click:1:40 @screen Click:2:65 @screen");
  ASSERT_EQ(t.snapshots().size(), 3u);
  EXPECT_EQ(t.snapshots()[1], t.snapshots()[0]);
  EXPECT_TRUE(has(t.snapshots()[2], "│ Exit Quillfinder      │"));
  EXPECT_TRUE(t.tones().empty());
  for (int c = 61; c < 72; ++c) EXPECT_EQ(t.attr(2, c), 0x71) << c;  // Change/Exit highlighted

  // The database list and the contents lie under the bar too: from either, Contents' or
  // Browse's entry opens it.
  HeadlessSession& d = run(std::string(TO_BAR) + "Click:2:35 @screen Click:2:25 @screen Click:2:13 @screen");
  ASSERT_EQ(d.snapshots().size(), 3u);
  EXPECT_TRUE(has(d.snapshots()[0], "│ The Devil's Dictionary, by Ambrose Bierce │"));
  EXPECT_TRUE(has(d.snapshots()[1], "│ The books of the Bible, with their chapters"));
  EXPECT_TRUE(has(d.snapshots()[2], "│ Words    │"));
  EXPECT_TRUE(d.tones().empty());
}

TEST_F(Mouse, AClickOnAListRowChoosesItAndTheWheelMovesTheBar) {
  struct Case {
    std::string keys;
    std::string database;
  } cases[] = {
      {std::string(TO_DATABASES) + "Click:5:40", "DEVIL"},
      {std::string(TO_DATABASES) + "Click:6:33", "READ"},
      {std::string(TO_DATABASES) + "WheelDown:12:10 WheelDown:12:10 WheelUp:12:10 Enter", "DEVIL"},
      // The frame and the rows beside the list are not the list.
      {std::string(TO_DATABASES) + "Click:6:32 Click:3:40 Click:6:78 Enter", "KJV"},
  };
  for (const Case& c : cases) {
    HeadlessSession& s = run(c.keys);
    EXPECT_EQ(s.program().catalogue.current.code, c.database) << c.keys;
    EXPECT_TRUE(s.tones().empty()) << c.keys;
  }
}

TEST_F(Mouse, AClickOnATitleListRowOpensItsDocument) {
  HeadlessSession& s = run(std::string(TO_TITLES) + "@screen Click:13:10 @screen");
  ASSERT_EQ(s.snapshots().size(), 2u);
  EXPECT_TRUE(has(s.snapshots()[0], "│ Exodus, the whole book"));
  EXPECT_TRUE(has(s.snapshots()[1], "THE BOOK OF EXODUS"));
  EXPECT_EQ(s.snapshots()[1].substr(0, s.snapshots()[1].find('\n')).find("Exodus, the whole book"), 29u);
  // A click on a contents row opens the level below it, past entries of two lines.
  HeadlessSession& c = run(std::string(TO_BAR) + "Click:2:25 Click:9:20 @screen");
  ASSERT_EQ(c.snapshots().size(), 1u);
  EXPECT_TRUE(has(c.snapshots()[0], "│ Genesis"));
}

TEST_F(Mouse, TheWheelScrollsTheViewerThreeLinesATurn) {
  const std::string open = std::string(TO_TITLES) + "Enter ";
  HeadlessSession& wheel = run(open + "@screen WheelDown:12:40 @screen WheelUp:3:3 @screen");
  ASSERT_EQ(wheel.snapshots().size(), 3u);
  const std::vector<std::string> shots = wheel.snapshots();
  HeadlessSession& keys = run(open + "Down Down Down @screen");
  ASSERT_EQ(keys.snapshots().size(), 1u);
  EXPECT_NE(shots[1], shots[0]);
  EXPECT_EQ(shots[1], keys.snapshots()[0]);
  EXPECT_EQ(shots[2], shots[0]);
}

// The column of a hint's first letter in the status line (row 24) of a screen.
int hint_column(const std::string& screen, std::string_view hint) {
  std::size_t line = 0;
  for (int row = 0; row < 24; ++row) line = screen.find('\n', line) + 1;
  const std::size_t at = screen.find(hint, line);
  return at == std::string::npos ? -1 : static_cast<int>(at - line);
}

// A click on a key's hint in the status line does what the key does, on each screen that
// shows hints; a click beside the hints, or on the words of one that names no key, does
// nothing.
TEST_F(Mouse, AClickOnAKeysHintInTheStatusLineIsThatKey) {
  const std::string viewer = std::string(TO_TITLES) + "Enter ";
  const std::string search = std::string(TO_BAR) + "Enter ";
  struct Case {
    std::string to;          // the keys to the screen
    std::string_view hint;   // a hint on its status line
    int offset;              // clicked this far into the hint
    std::string key;         // the key it stands for
  } cases[] = {
      {viewer, "F3 Next", 0, "F3"},
      {viewer, "F9 Figures", 6, "F9"},
      {viewer, "F10 Search", 1, "F10"},
      {viewer, "ESC Back", 7, "Esc"},
      {viewer, "F1-?", 3, "F1"},
      {search, "F10 Titles", 4, "F10"},
      {search, "ESCape to prev menu", 12, "Esc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hint));
    const std::string before = run(c.to + "@screen").snapshots().at(0);
    const int column = hint_column(before, c.hint);
    ASSERT_GE(column, 0) << before;
    const std::string clicked = run(c.to + "Click:24:" + std::to_string(column + c.offset) + " @screen").snapshots().at(0);
    const std::string keyed = run(c.to + c.key + " @screen").snapshots().at(0);
    EXPECT_NE(clicked, before);
    EXPECT_EQ(clicked, keyed);
  }
  // Beside the hints: the comma between two, the blanks around the line, the words of a part
  // that names no key ("Type word and Return").
  const std::string before = run(search + "@screen").snapshots().at(0);
  const int comma = hint_column(before, ", F10");
  for (const int column : {comma, comma + 1, 0, 79, hint_column(before, "Type word")}) {
    HeadlessSession& s = run(search + "Click:24:" + std::to_string(column) + " @screen");
    EXPECT_EQ(s.snapshots().at(0), before) << column;
    EXPECT_TRUE(s.tones().empty()) << column;
  }
}

TEST(StatusHints, TheKeyAHintNames) {
  const std::string_view line = "  F3 Next, F10 Search (shift=rev), ESC Back, F1-?, Type word and Return, F1x, F  ";
  struct Case {
    std::string_view at;  // the text clicked on (its first character)
    KeyCode key;
  } cases[] = {
      {"F3 Next", KEY_F3}, {"Next", KEY_F3}, {"F10", KEY_F10}, {"(shift=rev)", KEY_F10}, {"ESC", KEY_ESCAPE},
      {"Back", KEY_ESCAPE}, {"F1-?", KEY_F1}, {"?", KEY_F1}, {"Type", 0}, {"Return", 0}, {"F1x", 0}, {"F  ", 0},
      {", F10", 0}, {"  F3", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.at));
    EXPECT_EQ(status_hint_key(line, static_cast<int>(line.find(c.at))), c.key);
  }
  EXPECT_EQ(status_hint_key(line, -1), 0);
  EXPECT_EQ(status_hint_key(line, 200), 0);
  EXPECT_EQ(status_hint_key("", 0), 0);
}

// The wheel scrolls the table viewer as it scrolls the document viewer, three lines a turn,
// and turns the pages of help.
TEST_F(Mouse, TheWheelScrollsTheTableViewerAndTurnsHelpPages) {
  // The contents' first entry: the table of the books of the Bible.
  const std::string table = std::string(TO_BAR) + "Right Right Enter ";
  const std::vector<std::string> wheel = run(table + "@screen WheelDown:12:40 @screen WheelUp:12:40 @screen").snapshots();
  ASSERT_EQ(wheel.size(), 3u);
  EXPECT_NE(wheel[0].find("Genesis"), std::string::npos) << wheel[0];
  EXPECT_NE(wheel[1], wheel[0]);
  EXPECT_EQ(wheel[1], run(table + "Down Down Down @screen").snapshots().at(0));
  EXPECT_EQ(wheel[2], wheel[0]);
  const std::vector<std::string> help = run(std::string(TO_BAR) + "F1 WheelDown:12:40 @screen WheelUp:12:40 @screen").snapshots();
  ASSERT_EQ(help.size(), 2u);
  EXPECT_EQ(help[0], run(std::string(TO_BAR) + "F1 PgDn @screen").snapshots().at(0));
  EXPECT_NE(help[0], help[1]);
  EXPECT_EQ(help[1], run(std::string(TO_BAR) + "F1 @screen").snapshots().at(0));
}

// A dialog takes no clicks: the exit question and help stay as they are, without a beep.
TEST_F(Mouse, ADialogIgnoresClicks) {
  HeadlessSession& s = run(std::string(TO_BAR) + "Alt-X @screen Click:12:40 Click:2:13 WheelDown:12:40 @screen n");
  ASSERT_EQ(s.snapshots().size(), 2u);
  EXPECT_TRUE(has(s.snapshots()[0], "Are you sure you want to exit?"));
  EXPECT_EQ(s.snapshots()[1], s.snapshots()[0]);
  HeadlessSession& h = run(std::string(TO_BAR) + "F1 @screen Click:5:14 Click:2:25 @screen Esc");
  ASSERT_EQ(h.snapshots().size(), 2u);
  EXPECT_EQ(h.snapshots()[1], h.snapshots()[0]);
  EXPECT_TRUE(h.tones().empty());
}

TEST(MouseScript, MouseTokensNameACellOfTheScreen) {
  test::TempFolder home, disc;
  for (const char* bad : {"Click:25:0", "Click:3", "Click:a:b", "WheelUp:0:80", "Click:1:2:3", "Click:"}) {
    HeadlessSession s(home.path(), {disc.path()});
    EXPECT_EQ(s.run(bad), 2) << bad;
    EXPECT_NE(s.script_error().find("wants a row 0-24 and a column 0-79"), std::string::npos) << s.script_error();
  }
}

}  // namespace
}  // namespace qf
