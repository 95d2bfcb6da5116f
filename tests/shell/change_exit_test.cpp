// The Change/Exit menu: changing the disc or the drive, and the exit question.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shell/program.h"
#include "tests/shell/shell_fixture.h"

namespace qf {
namespace {

using test::ShellRun;
using test::TempFolder;

// Plays key scripts through headless sessions and checks what the Change/Exit menu and its dialogs
// leave behind: text cells, attributes, tones, cursor position and program state. A run either
// uses up its script while the program still waits for a key, or the program ends itself first;
// ended_by_script() tells the two apart. Screen checks read the state at the end of the run,
// except where @screen took a snapshot, so a script stops at the screen it wants to see. A second
// scenario builds a second session, so no state carries over from the first.
TEST(ChangeExit, MenuTexts) {
  ShellRun r;
  HeadlessSession& s = r.run("Enter E");
  EXPECT_EQ(r.cells(3, 55, 25), "┌───────────────────────┐");
  EXPECT_EQ(r.cells(4, 55, 25), "│ Change CD-ROM Disc    │");
  EXPECT_EQ(r.cells(5, 55, 25), "│ Change CD-ROM Drive   │");
  EXPECT_EQ(r.cells(6, 55, 25), "│ Exit Quillfinder      │");
  EXPECT_EQ(s.attr(4, 56), 113);
  EXPECT_EQ(s.attr(5, 56), 31);
}

TEST(ChangeExit, ExitEntryEndsWithoutAQuestion) {
  ShellRun r;
  HeadlessSession& s = r.run("Enter E End Enter");
  // False means the program ended by itself: Enter on the last entry was enough, and no question
  // was left waiting for a key.
  EXPECT_FALSE(s.ended_by_script());
  EXPECT_TRUE(r.screen_has("Quillfinder -- Search in Seconds"));
  EXPECT_EQ(r.home.read("PRINTER.CFG").size(), 6u);
}

TEST(ChangeExit, EveryWayToTheExitQuestion) {
  // The last two routes press bar keys first. Wherever these take the bar, the exit row of this
  // menu must be the one highlighted behind the question.
  const char* ways[] = {"Enter E Esc", "Enter Alt-X", "Enter Esc", "Enter p Esc", "Enter Right Right Right Right Esc"};
  for (const char* keys : ways) {
    ShellRun r;
    HeadlessSession& s = r.run(keys);
    EXPECT_EQ(r.cells(10, 28, 34), "  Are you sure you want to exit?  ") << keys;
    EXPECT_EQ(r.cells(11, 28, 34), "  Y/N:                            ") << keys;
    EXPECT_EQ(r.cells(9, 26, 1), "┌") << keys;
    EXPECT_EQ(s.attr(10, 28), 15) << keys;
    EXPECT_EQ(s.attr(6, 56), 113) << keys;  // the exit row is highlighted
    EXPECT_EQ(s.machine().video.cursor_row(), 11);
    // The question's text starts at column 28 and "  Y/N: " takes seven cells, so the cursor waits
    // at 28 + 7 = 35.
    EXPECT_EQ(s.machine().video.cursor_column(), 35);
  }
}

// The window's close button asks wherever the program stands, here on the demo disc's search
// screen with a word being typed: No leaves that screen exactly as it was, and typing goes on;
// Yes ends the program as Change/Exit does (its notice, the printer settings kept). A close at
// the question itself is no answer.
TEST(ChangeExit, TheWindowsCloseButtonAsksFromAnyScreen) {
  struct Run {
    TempFolder home;
    std::unique_ptr<HeadlessSession> s;
    explicit Run(const std::string& keys) {
      s = std::make_unique<HeadlessSession>(home.path(), std::vector<std::filesystem::path>{
                                                             std::filesystem::path(QF_BINARY_DIR) / "demo-disc"});
      s->run("Enter Space Enter Enter Enter " + keys);
    }
  };
  const Run before("ab");
  const platform::TextVideo& b = before.s->machine().video;
  ASSERT_NE(before.s->row_text(4).find("Use : ab___"), std::string::npos) << before.s->screen_text();
  const Run asked("ab Close");
  EXPECT_NE(asked.s->row_text(10).find("  Are you sure you want to exit?  "), std::string::npos);
  const Run no("ab Close Close n");
  const platform::TextVideo& n = no.s->machine().video;
  EXPECT_EQ(no.s->screen_text(), before.s->screen_text());
  EXPECT_EQ(no.s->attrs_hex(), before.s->attrs_hex());
  EXPECT_EQ(n.cursor_row(), b.cursor_row());
  EXPECT_EQ(n.cursor_column(), b.cursor_column());
  EXPECT_EQ(n.cursor_shape().start, b.cursor_shape().start);
  EXPECT_EQ(no.s->tones().size(), before.s->tones().size() + 1);  // the second Close
  const Run typed_on("ab Close n c");
  EXPECT_NE(typed_on.s->row_text(4).find("Use : abc___"), std::string::npos) << typed_on.s->screen_text();
  const Run yes("ab Close y");
  EXPECT_FALSE(yes.s->ended_by_script());
  EXPECT_NE(yes.s->screen_text().find("Quillfinder -- Search in Seconds"), std::string::npos) << yes.s->screen_text();
  EXPECT_FALSE(yes.home.read("PRINTER.CFG").empty());
}

TEST(ChangeExit, AnswersToTheExitQuestion) {
  // Declining with n or Escape is silent. A key that is no answer costs one beep and leaves the
  // question up, so "x y" beeps once and still ends the program.
  struct Case {
    const char* keys;
    bool ended;
    int beeps;
  } cases[] = {
      {"y", true, 0},       {"Y", true, 0},         {"x y", true, 1},
      {"Shift-F6 y", true, 1},  // an extended key whose scan code reads as "Y" is no answer
      {"n", false, 0},      {"Esc", false, 0},
  };
  for (const Case& c : cases) {
    ShellRun r;
    HeadlessSession& s = r.run("Enter Alt-X " + std::string(c.keys));
    EXPECT_EQ(!s.ended_by_script(), c.ended) << c.keys;
    EXPECT_EQ(static_cast<int>(s.tones().size()), c.beeps) << c.keys;
  }
}

TEST(ChangeExit, NoKeepsTheMenuOpenOnTheExitRow) {
  ShellRun r;
  HeadlessSession& s = r.run("Enter Alt-X n");
  EXPECT_EQ(s.attr(6, 56), 113);
  EXPECT_FALSE(r.screen_has("Are you sure"));
  EXPECT_FALSE(s.program().shell.exit_requested);
  // Escape there asks again.
  ShellRun again;
  again.run("Enter Alt-X n Esc");
  EXPECT_TRUE(again.screen_has("  Are you sure you want to exit?  "));
  // Up leaves the exit row; Left moves the bar and closes the menu.
  ShellRun left;
  HeadlessSession& t = left.run("Enter Alt-X n Left");
  EXPECT_EQ(t.program().shell.current_item, BarItem::printer);
  EXPECT_FALSE(left.screen_has("Change CD-ROM Disc"));
}

TEST(ChangeExit, ChangeDiscDialog) {
  ShellRun r;
  HeadlessSession& s = r.run("Enter E Enter");
  EXPECT_EQ(r.cells(10, 10, 51), "  Change the disc, hit the Enter key to continue.  ");
  EXPECT_EQ(r.cells(11, 10, 51), "  Use ESCape to cancel, the disc was not changed.  ");
  EXPECT_EQ(s.attr(10, 10), 79);
  EXPECT_EQ(r.cells(9, 9, 1), "┌");
  // The 51 cells of text from column 10 end at column 60, which puts the right edge of the frame
  // at 61.
  EXPECT_EQ(r.cells(12, 61, 1), "┘");
}

TEST(ChangeExit, EscapeInADialogGoesBackToTheMenuWithABeep) {
  const char* ways[] = {"Enter E Enter Esc", "Enter E Down Enter Esc"};
  for (const char* keys : ways) {
    ShellRun r;
    HeadlessSession& s = r.run(keys);
    EXPECT_EQ(s.tones().size(), 1u) << keys;
    EXPECT_FALSE(r.screen_has("Use ESCape to cancel")) << keys;
    EXPECT_TRUE(r.screen_has("Change CD-ROM Drive")) << keys;
    EXPECT_EQ(s.attr(4, 56), 113) << keys;
    EXPECT_EQ(s.program().shell.current_item, BarItem::change_exit);
  }
}

TEST(ChangeExit, ABarKeyInADialogMovesTheBar) {
  ShellRun r;
  HeadlessSession& s = r.run("Enter E Enter p");
  EXPECT_EQ(s.program().shell.current_item, BarItem::printer);
  EXPECT_FALSE(r.screen_has("Change CD-ROM Disc"));
  EXPECT_FALSE(r.screen_has("Change the disc"));
}

TEST(ChangeExit, EnterInTheChangeDiscDialogRestartsTheDiscStart) {
  ShellRun r(test::TWO_DATABASES);
  r.disc.write("disclaim.txt", "Read me first\n");
  // A key typed during the pause is not taken by it: the disclaimer gets it, and beeps.
  HeadlessSession& s = r.run("Enter Enter Down Enter E Enter Enter @ahead x @screen");
  // Stops the test when there is no snapshot, because the next check indexes the list.
  ASSERT_EQ(s.snapshots().size(), 1u);
  EXPECT_NE(s.snapshots()[0].find("Read me first"), std::string::npos);
  EXPECT_EQ(s.tones().size(), 1u);
  EXPECT_GE(s.machine().clock.elapsed(), 3u * 18);
  // After the disclaimer, the database list again, its highlight back on the first entry.
  ShellRun again(test::TWO_DATABASES);
  // This run writes no disclaim.txt, so it needs one Enter fewer to reach the list. Down then
  // opens the second database, which is why a highlight on the first entry proves a fresh start.
  HeadlessSession& t = again.run("Enter Down Enter E Enter Enter");
  EXPECT_EQ(t.attr(4, 33), 113);
  EXPECT_TRUE(again.screen_has("The Devil's Dictionary │"));
}

// A disc dropped on the program's window is the dialog's Enter; elsewhere a drop does nothing
// there and then (the drive reads its new disc at the next disc start).
TEST(ChangeExit, ADiscDroppedOnTheChangeDiscDialogIsItsEnter) {
  ShellRun r(test::TWO_DATABASES);
  r.disc.write("disclaim.txt", "Read me first\n");
  HeadlessSession& s = r.run("Enter Enter Down Enter E Enter Drop @screen");
  ASSERT_EQ(s.snapshots().size(), 1u);
  EXPECT_NE(s.snapshots()[0].find("Read me first"), std::string::npos);
  EXPECT_TRUE(s.tones().empty());
  ShellRun bar(test::TWO_DATABASES);
  HeadlessSession& t = bar.run("Enter Enter Drop Right Drop");
  EXPECT_TRUE(t.tones().empty());
  EXPECT_EQ(t.program().shell.current_item, BarItem::browse);
}

TEST(ChangeExit, ChangeDriveDialog) {
  ShellRun r;
  HeadlessSession& s = r.run("Enter E Down Enter");
  EXPECT_EQ(r.cells(10, 10, 51), "  Enter the drive letter of the CD-ROM drive       ");
  EXPECT_EQ(r.cells(11, 10, 51), "  you want Quillfinder to use (A-Z):  D:           ");
  EXPECT_EQ(r.cells(15, 10, 51), "  Use ESCape to cancel, the drive was not changed. ");
  EXPECT_EQ(s.attr(11, 10), 15);
  EXPECT_EQ(s.attr(15, 10), 79);
  EXPECT_EQ(s.machine().video.cursor_row(), 11);
  // The letter D stands 38 cells into the text that starts at column 10, so the cursor is on the
  // letter itself: 10 + 38 = 48.
  EXPECT_EQ(s.machine().video.cursor_column(), 48);
}

TEST(ChangeExit, ChangeDriveRefusesWhatIsNoCdDrive) {
  struct Case {
    const char* key;
    const char* shown;
    const char* error;
  } cases[] = {{"x", "X", "  Error: Invalid CD-ROM drive letter "}, {"7", "7", "  Error: Invalid CD-ROM drive id.   "}};
  // A letter without a CD-ROM drive and a character that is no letter get different messages. The
  // typed letter is echoed in upper case.
  for (const Case& c : cases) {
    ShellRun r;
    HeadlessSession& s = r.run("Enter E Down Enter " + std::string(c.key));
    EXPECT_EQ(r.cells(11, 48, 1), c.shown) << c.key;
    EXPECT_EQ(r.cells(13, 10, static_cast<int>(std::string(c.error).size())), c.error) << c.key;
    EXPECT_EQ(s.attr(13, 10), 79);
    EXPECT_TRUE(r.screen_has("you want Quillfinder to use"));  // still waiting
  }
}

TEST(ChangeExit, ChangeDriveToAnotherCdDrive) {
  test::TempFolder home, first, second;
  test::write_disc(first, {{"ONE", "The disc in drive D"}});
  test::write_disc(second, {{"TWO", "The disc in drive E"}});
  HeadlessSession s(home.path(), {first.path(), second.path()});
  // The two folders become drives D and E in the order given, so E has index 1. The letter acts at
  // once, without Enter.
  s.run("Enter E Down Enter e");
  EXPECT_EQ(s.program().disc.disc_drive_letter, 'E');
  EXPECT_EQ(s.program().disc.disc_drive_index, 1);
  EXPECT_NE(s.row_text(0).find("The disc in drive E"), std::string::npos);
  EXPECT_EQ(s.attr(2, 1), 113);
  // Enter restarts on the same drive.
  HeadlessSession t(home.path(), {first.path(), second.path()});
  t.run("Enter E Down Enter Enter");
  EXPECT_EQ(t.program().disc.disc_drive_letter, 'D');
  EXPECT_NE(t.row_text(0).find("The disc in drive D"), std::string::npos);
}

TEST(ChangeExit, WithoutTheExtensionEveryLetterIsRefused) {
  ShellRun r;
  // The disc goes into the home folder because the false passed to run leaves no CD-ROM drive to
  // hold it. C is then refused in the dialog although the program is using it.
  test::write_disc(r.home, test::ONE_DATABASE);
  HeadlessSession& s = r.run("Enter Esc E Down Enter c", {}, false);
  EXPECT_TRUE(r.screen_has("  Error: Invalid CD-ROM drive letter "));
  EXPECT_EQ(s.program().disc.disc_drive_letter, 'C');
}

}  // namespace
}  // namespace qf
