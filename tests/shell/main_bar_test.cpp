// The main bar as the user meets it: letters, Alt keys, arrows and Escape move the highlight.
#include <gtest/gtest.h>

#include "shell/headless_runner.h"
#include "shell/main_bar.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

struct BarRun {
  test::TempFolder home, disc;
  HeadlessSession session{home.path(), {disc.path()}};
  // Enter accepts the welcome screen; the one database goes straight to the bar.
  explicit BarRun(std::string_view keys) {
    test::write_disc(disc, test::ONE_DATABASE);
    session.run("Enter " + std::string(keys));
  }
  // The entry whose text carries the highlight attribute, or -1; -2 if more than one.
  int highlighted() const {
    int found = -1;
    for (int i = 0; i < 6; ++i) {
      const MainBarItem& m = MAIN_BAR[static_cast<std::size_t>(i)];
      bool all = true;
      for (int c = m.column; c < m.column + static_cast<int>(m.text.size()); ++c) all = all && session.attr(2, c) == 113;
      if (all) found = found == -1 ? i : -2;
    }
    return found;
  }
};

TEST(MainBar, DrawsTitleLineAndSixEntries) {
  BarRun run("");
  EXPECT_EQ(run.session.row_text(2),
            "│ Search    Browse    Contents    Database    Printer        Change/Exit       │");
  EXPECT_EQ(run.session.row_text(1).substr(0, 3), "┌");
  for (int c = 0; c < 80; ++c) {
    EXPECT_EQ(run.session.attr(0, c), 63) << c;
    if (c < 1 || c > 8) {
      EXPECT_EQ(run.session.attr(2, c), 31) << c;
    }
  }
  EXPECT_EQ(run.highlighted(), 0);
  EXPECT_NE(run.session.row_text(24).find("Use: Arrow Keys to Move, Enter Key to Select, F1 for Help"), std::string::npos);
  EXPECT_EQ(run.session.attr(24, 0), 79);
}

struct MoveCase {
  const char* keys;
  int entry;
  int beeps;
};

TEST(MainBar, KeysMoveTheHighlight) {
  const MoveCase cases[] = {
      {"Right Right", 2, 0}, {"Left", 5, 0},        {"Left Right", 0, 0},   {"Right Right Right Right Right Right", 0, 0},
      {"b", 1, 0},           {"C", 2, 0},           {"Alt-D", 3, 0},        {"p", 4, 0},
      {"E", 5, 0},           {"Alt-E Alt-S", 0, 0}, {"s", 0, 1},            {"Alt-B Alt-B", 1, 1},
      {"Esc", 5, 0},         {"Alt-X", 5, 0},       {"x", 0, 1},            {"F5", 0, 1},
      // Enter in the Search or Browse menu opens an index, which this disc lacks: the
      // "No indexes available" box sounds its warning.
      {"Enter", 0, 1},       {"Right Enter", 1, 1},
  };
  for (const MoveCase& c : cases) {
    BarRun run(c.keys);
    EXPECT_EQ(run.highlighted(), c.entry) << c.keys;
    EXPECT_EQ(static_cast<int>(run.session.tones().size()), c.beeps) << c.keys;
    for (const auto& t : run.session.tones()) EXPECT_EQ(t, (platform::Tone{200, 1})) << c.keys;
  }
}

TEST(MainBar, EnterOnChangeExitEndsTheProgram) {
  test::TempFolder home, disc;
  test::write_disc(disc, test::ONE_DATABASE);
  HeadlessSession s(home.path(), {disc.path()});
  EXPECT_EQ(s.run("Enter E Down Down Enter Down"), 0);
  EXPECT_FALSE(s.ended_by_script());
}

TEST(MainBar, ChangeDiscRestartsTheDiscStartAfterFourSeconds) {
  test::TempFolder home, disc;
  test::write_disc(disc, test::ONE_DATABASE);
  HeadlessSession s(home.path(), {disc.path()});
  // Contents is current; on Change/Exit, Enter on "Change CD-ROM Disc" and Enter in its dialog.
  s.run("Enter Right Right E Enter Enter");
  EXPECT_TRUE(s.ended_by_script());
  // Back at the bar with Search current and the dialog gone.
  EXPECT_EQ(s.attr(2, 1), 113);
  EXPECT_EQ(s.attr(2, 21), 31);
  EXPECT_EQ(s.screen_text().find("Change the disc"), std::string::npos);
  EXPECT_EQ(s.screen_text().find("Change CD-ROM Disc"), std::string::npos);
  EXPECT_GE(s.machine().clock.elapsed(), 3u * 18);
}

}  // namespace
}  // namespace qf
