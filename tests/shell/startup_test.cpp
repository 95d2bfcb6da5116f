// From qf to the bar and out again, as the user meets it: welcome screen, publisher text,
// disclaimer, update notice, not-a-disc screen, database list, exit question and exit notice,
// and what the run leaves in PRINTER.CFG.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "catalogue/catalogue_state.h"
#include "shell/program.h"
#include "shell/run.h"
#include "tests/shell/shell_fixture.h"
#include "tools/qfmkdisc/picture.h"

namespace qf {
namespace {

using test::FixtureDatabase;
using test::ShellRun;

// An empty script leaves the run waiting at the welcome screen, and the checks read the screen as
// it stands there. Widths passed to `cells` count screen columns, not bytes: the 72 cells of row
// 22 include the one-column frame character, so the P of "Press" is at column 7, where the
// attribute is checked.
TEST(Startup, WelcomeScreenIsBuiltInWithoutAMessageFile) {
  ShellRun r;
  HeadlessSession& s = r.run("");
  EXPECT_EQ(r.trimmed(1), "│         Welcome to Quillfinder   ( Version 1.42  February 16, 1993 )         │");
  EXPECT_EQ(s.attr(1, 10), 14);
  EXPECT_EQ(r.cells(22, 0, 72), "│      Press the Enter key to Accept the License Agreement and Begin.   ");
  EXPECT_EQ(s.attr(22, 7), 14);
  EXPECT_EQ(r.cells(23, 7, 49), "Press the Escape key to Quit.  Press F1 for Help.");
  EXPECT_EQ(s.attr(0, 0), 3);
}

// Blocks count by their place in the file, not by the number after #M: the first one is marked #M7
// here and still serves as the welcome screen.
TEST(Startup, WelcomeScreenFromMessageBlockZero) {
  ShellRun r;
  std::string block0 = "#M7\n";
  for (int i = 1; i <= 30; ++i) block0 += "Welcome line " + std::to_string(i) + "\n";
  r.disc.write("msgtext", block0 + "#M3\nBanner\n#M5\nGoodbye\n#HEND\n");
  HeadlessSession& s = r.run("");
  EXPECT_EQ(r.trimmed(0), "Welcome line 1");
  EXPECT_EQ(r.trimmed(22), "Welcome line 23");  // at most 23 lines
  EXPECT_EQ(r.trimmed(23), "");
  EXPECT_EQ(s.attr(0, 0), 7);
}

TEST(Startup, WelcomeKeys) {
  ShellRun r;
  // Other keys beep; Escape leaves at once, with the exit notice and without PRINTER.CFG.
  HeadlessSession& s = r.run("x Down Esc");
  // False means the program came to its own end; true, as in the tests that stop at a list, means
  // the keys ran out while it was still waiting for one.
  EXPECT_FALSE(s.ended_by_script());
  // One tone for x and one for Down; Escape adds none.
  EXPECT_EQ(s.tones().size(), 2u);
  EXPECT_TRUE(r.screen_has("Quillfinder -- Search in Seconds"));
  EXPECT_FALSE(std::filesystem::exists(r.home.path() / "PRINTER.CFG"));
}

// The disc folder exists but holds no files, so the drive answers and the program has nothing to
// recognise. The snapshot is needed because x then clears the way to the exit notice, and the live
// screen no longer shows the message.
TEST(Startup, EmptyDiscShowsTheNotADiscScreen) {
  test::TempFolder home, disc;
  HeadlessSession s(home.path(), {disc.path()});
  s.run("Enter @screen x");
  ASSERT_EQ(s.snapshots().size(), 1u);
  const std::string& shot = s.snapshots()[0];
  EXPECT_NE(shot.find("The CD-ROM in your CD-ROM drive in not a Quillfinder disc."), std::string::npos);
  EXPECT_NE(shot.find("this CD-ROM."), std::string::npos);
  EXPECT_NE(shot.find("  Press any key to continue.  "), std::string::npos);
  EXPECT_FALSE(s.ended_by_script());
  // Any key ends the program through the exit sequence.
  EXPECT_TRUE(s.screen_text().find("Quillfinder -- Search in Seconds") != std::string::npos);
  // Leaving from here writes the settings, unlike Escape on the welcome screen, which leaves no
  // PRINTER.CFG behind.
  EXPECT_TRUE(std::filesystem::exists(home.path() / "PRINTER.CFG"));
}

// The script stops one key earlier than in the test before, so the live screen can be read cell by
// cell, attributes included, which a text snapshot does not give.
TEST(Startup, NotADiscScreenCells) {
  test::TempFolder home, disc;
  HeadlessSession s(home.path(), {disc.path()});
  s.run("Enter");  // the welcome screen; the not-a-disc screen then waits
  EXPECT_EQ(s.row_text(5).substr(11, 58), "The CD-ROM in your CD-ROM drive in not a Quillfinder disc.");
  EXPECT_EQ(s.row_text(6).substr(18, 43), "Quillfinder will read not read this CD-ROM.");
  EXPECT_EQ(s.row_text(9).substr(9, 63), "Please contact your vendor for the correct software for reading");
  EXPECT_EQ(s.row_text(10).substr(34, 12), "this CD-ROM.");
  EXPECT_EQ(s.attr(0, 0), 113);
  EXPECT_EQ(s.attr(13, 25), 3);
}

TEST(Startup, OneDatabaseGoesStraightToTheBarWithItsTitleCentred) {
  ShellRun r(std::vector<FixtureDatabase>{{"KJV", "The Holy Bible"}});
  HeadlessSession& s = r.run("Enter");
  const std::string title = "The Holy Bible";
  // Centring works on 79 columns, not 80, and rounds down: for these 14 characters (79 - 14) / 2 =
  // 32, where 80 would give 33.
  const int column = (79 - static_cast<int>(title.size())) / 2;
  EXPECT_EQ(r.row(0).substr(static_cast<std::size_t>(column), title.size()), title);
  // Everything left of the title must be blank. Without this check, text left over from the
  // welcome screen could stand beside a correctly placed title.
  EXPECT_EQ(r.row(0).substr(0, static_cast<std::size_t>(column)), std::string(static_cast<std::size_t>(column), ' '));
  for (int c = 0; c < 80; ++c) EXPECT_EQ(s.attr(0, c), 63) << c;
  EXPECT_EQ(r.trimmed(2), "│ Search    Browse    Contents    Database    Printer        Change/Exit       │");
  EXPECT_EQ(s.program().catalogue.current.code, "KJV");
  EXPECT_TRUE(r.screen_has("Use: Arrow Keys to Move, Enter Key to Select, F1 for Help"));
}

// With more than one database, Enter on the welcome screen leads to a choice instead of the bar.
// The 26 cells compared in each row are the inner width of 24 plus the two borders.
TEST(Startup, SeveralDatabasesShowTheListInWindowThree) {
  ShellRun r(test::TWO_DATABASES);
  HeadlessSession& s = r.run("Enter");
  // Longest title 22 characters: w = 24, the window at column 32, rows 3 to 2 + 4.
  EXPECT_EQ(r.cells(3, 32, 26), "┌────────────────────────┐");
  EXPECT_EQ(r.cells(4, 32, 26), "│ The Holy Bible         │");
  EXPECT_EQ(r.cells(5, 32, 26), "│ The Devil's Dictionary │");
  EXPECT_EQ(r.cells(6, 32, 26), "└────────────────────────┘");
  // Column 33 is the blank between the border and the title, so this also shows that the highlight
  // covers the padding and not just the letters.
  EXPECT_EQ(s.attr(4, 33), 113);  // the first entry is highlighted
  EXPECT_EQ(s.attr(5, 33), 31);
  EXPECT_EQ(s.attr(3, 32), 31);
  EXPECT_TRUE(r.screen_has("Use: Arrow Keys to Move, Enter Key to Select, F1 for Help"));
}

TEST(Startup, TheListChoosesTheDatabase) {
  ShellRun r(test::TWO_DATABASES);
  HeadlessSession& s = r.run("Enter Down Enter");
  // The 28 blanks follow from the centring rule: (79 - 22) / 2 = 28, rounded down.
  EXPECT_EQ(r.trimmed(0), std::string(28, ' ') + "The Devil's Dictionary");
  EXPECT_EQ(s.program().catalogue.current.code, "DEVIL");
  // The choice counts from 0, so the second title in the list is 1.
  EXPECT_EQ(s.program().shell.database_choice, 1);
  EXPECT_EQ(s.attr(2, 1), 113);  // the bar, Search current
  EXPECT_EQ(r.trimmed(24), "           Use: Arrow Keys to Move, Enter Key to Select, F1 for Help");
}

// Down comes before Escape to show that moving the highlight chooses nothing: Escape still ends
// the run from the second entry.
TEST(Startup, EscapeOnTheDatabaseListEndsTheProgramWithTheExitNotice) {
  ShellRun r(test::TWO_DATABASES);
  HeadlessSession& s = r.run("Enter Down Esc");
  EXPECT_FALSE(s.ended_by_script());
  EXPECT_EQ(r.trimmed(8), "│                     Quillfinder -- Search in Seconds                         │");
  EXPECT_EQ(r.cells(6, 0, 1), "┌");
  EXPECT_EQ(s.attr(6, 0), 3);
  EXPECT_EQ(s.attr(8, 21), 15);
  // Other keys at the start-up list beep and keep it.
  ShellRun again(test::TWO_DATABASES);
  // Neither x nor Left means anything to this list, so each costs one tone, and the script runs
  // out with the list still open.
  HeadlessSession& t = again.run("Enter x Left");
  EXPECT_TRUE(t.ended_by_script());
  EXPECT_EQ(t.tones().size(), 2u);
  EXPECT_TRUE(again.screen_has("The Devil's Dictionary"));
}

TEST(Startup, ExitNoticeFromMessageBlockTwo) {
  ShellRun r;
  // This file replaces the welcome screen and the exit notice together; block 2 is the one read at
  // the end.
  r.disc.write("msgtext", "#M0\nHello\n#M1\nBanner\n#M2\nGoodbye for now\nSee you\n#HEND\n");
  HeadlessSession& s = r.run("Enter Alt-X y");
  EXPECT_FALSE(s.ended_by_script());
  EXPECT_EQ(r.trimmed(0), "Goodbye for now");
  EXPECT_EQ(r.trimmed(1), "See you");
  // The built-in notice has its text in row 8, so a blank row here shows that the message block
  // replaced it and was not drawn over it.
  EXPECT_EQ(r.trimmed(8), "");
}

TEST(Startup, AltXThenYesWritesTheDefaultPrinterSettings) {
  ShellRun r;
  HeadlessSession& s = r.run("Enter Alt-X y");
  EXPECT_FALSE(s.ended_by_script());
  // The length must be given: built from the literal alone, the string would end at its first zero
  // byte and hold one byte instead of six.
  EXPECT_EQ(r.home.read("PRINTER.CFG"), std::string("\x02\0\0\0\x01\0", 6));
}

// Each case starts with a file in place, runs to a normal exit and compares what is written back.
// A file of fewer than six bytes is dropped as a whole: the four-byte case loses even its leading
// 1 and gets the full defaults. A longer file keeps its first six bytes and loses the rest.
TEST(Startup, PrinterSettingsAreReadAndWrittenBack) {
  struct Case {
    std::string file;
    std::string written;
  } cases[] = {
      {std::string("\x01\0\x34\x12\x03\0", 6), std::string("\x01\0\x34\x12\x03\0", 6)},  // reserved kept
      {std::string("\x01\0\x34\x12", 4), std::string("\x02\0\0\0\x01\0", 6)},            // short: defaults
      {"", std::string("\x02\0\0\0\x01\0", 6)},
      {std::string("\x00\0\x07\0\x04\0extra", 11), std::string("\x00\0\x07\0\x04\0", 6)},  // longer: six bytes
  };
  for (const Case& c : cases) {
    ShellRun r;
    r.home.write("PRINTER.CFG", c.file);
    // A capital Y confirms the exit just as y does in the other tests.
    r.run("Enter Alt-X Y");
    // The size names the failing case, since the four files differ in length: 6, 4, 0 and 11
    // bytes.
    EXPECT_EQ(r.home.read("PRINTER.CFG"), c.written) << c.file.size();
  }
}

// The option is rejected before any screen waits for a key, so the empty script is enough and the
// run still ends by itself.
TEST(Startup, AUsageErrorPrintsTheUsageAndWritesNothing) {
  ShellRun r;
  HeadlessSession& s = r.run("", {"-x"});
  EXPECT_FALSE(s.ended_by_script());
  EXPECT_EQ(s.console_output(),
            "Usage: qf [-ddrive] [-vcard] \n"
            "  -d   specify drive letter (e.g. -dh) \n"
            "  -v   specify VGA card chipset (e.g. -vtseng,-vstdvga,-vall for list) \n"
            "  -?   display usage message\n");
  EXPECT_FALSE(std::filesystem::exists(r.home.path() / "PRINTER.CFG"));
}

TEST(Startup, NoExtensionReadsTheDiscFromTheStartupDrive) {
  ShellRun r;
  // The home folder is the start-up drive, so it gets a database of its own; the title checked at
  // the end then tells which drive was read.
  test::write_disc(r.home, {{"HOME", "A disc copied to the hard disk"}});
  // The last argument takes the CD-ROM extension away. The snapshot catches the dialog, x and
  // Enter each beep at it, and Esc closes it so that the start can go on.
  HeadlessSession& s = r.run("Enter @screen x Enter Esc", {}, false);
  // The extension-missing dialog comes first and waits for Escape; other keys beep.
  EXPECT_EQ(s.tones().size(), 2u);
  ASSERT_EQ(s.snapshots().size(), 1u);
  const std::string& shot = s.snapshots()[0];
  EXPECT_NE(shot.find("    Have you installed MS-CDEX?   "), std::string::npos);
  EXPECT_NE(shot.find(" You need version 2.00 or greater "), std::string::npos);
  EXPECT_NE(shot.find(" ESCAPE back to program "), std::string::npos);
  EXPECT_TRUE(s.program().disc.cd_audio_unavailable);
  EXPECT_EQ(s.program().catalogue.current.title, "A disc copied to the hard disk");
}

TEST(Startup, StartedFromAFolderOfTheHardDisk) {
  test::TempFolder home, disc;
  test::write_disc(home, {{"HOME", "Read from the root of C"}});
  // The help text lies only in WORK while the database lies in the root, so the test can tell the
  // two look-ups apart: data from the drive's root, help from the start-up folder.
  home.write("WORK/helptext", test::help_topic(4, {"Help from the start-up folder"}));
  HeadlessSession s(home.path(), {disc.path()}, false);
  // The folder must be changed before the run, because the program takes the folder it is started
  // in as its start-up directory and later writes its settings there.
  ASSERT_TRUE(s.machine().dos.change_directory("\\WORK"));
  s.run("Enter Esc Alt-D Alt-D F1 @screen Esc Alt-X y");
  EXPECT_EQ(s.program().shell.startup_directory, "C:\\WORK");
  EXPECT_EQ(s.program().catalogue.current.title, "Read from the root of C");
  ASSERT_EQ(s.snapshots().size(), 1u);
  EXPECT_NE(s.snapshots()[0].find("Help from the start-up folder"), std::string::npos);
  // The settings go back to the start-up folder.
  EXPECT_TRUE(std::filesystem::exists(home.path() / "WORK" / "PRINTER.CFG"));
  EXPECT_FALSE(std::filesystem::exists(home.path() / "PRINTER.CFG"));
}

TEST(Startup, DriveOptionNamesTheDisc) {
  ShellRun r;
  test::write_disc(r.home, {{"HOME", "On drive C"}});
  // One Enter is enough to reach the database: choosing the drive by option brings no
  // missing-extension dialog, although CD audio counts as unavailable all the same.
  HeadlessSession& s = r.run("Enter", {"-dc"});
  EXPECT_EQ(s.program().catalogue.current.title, "On drive C");
  EXPECT_TRUE(s.program().disc.cd_audio_unavailable);
}

TEST(Startup, PublisherTextAndDisclaimer) {
  ShellRun r;
  std::string publisher;
  // More lines than a screen of 25 rows can hold, so the text has to be cut.
  for (int i = 1; i <= 26; ++i) publisher += "Publisher line " + std::to_string(i) + "\n";
  r.disc.write("publish.txt", publisher);
  std::string disclaimer;
  for (int i = 1; i <= 17; ++i) disclaimer += "Disclaimer " + std::to_string(i) + "\n";
  r.disc.write("disclaim.txt", disclaimer);
  // The publisher text needs no key of its own: after the one Enter for the welcome screen, the
  // snapshot already shows the disclaimer over it. The x beeps there and the last Enter accepts.
  HeadlessSession& s = r.run("Enter @screen x Enter");
  ASSERT_EQ(s.snapshots().size(), 1u);
  std::vector<std::string> rows;
  // Cuts the snapshot at each newline. Text after the last newline would be dropped, so a count of
  // 25 also shows that every screen row ends with one.
  for (std::size_t at = 0, end; (end = s.snapshots()[0].find('\n', at)) != std::string::npos; at = end + 1)
    rows.push_back(s.snapshots()[0].substr(at, end - at));
  ASSERT_EQ(rows.size(), 25u);
  // The publisher screen stays beneath the disclaimer window (rows 3-22, columns 9-72).
  EXPECT_EQ(rows[0].substr(0, 16), "Publisher line 1");
  EXPECT_EQ(rows[23].substr(0, 17), "Publisher line 24");
  EXPECT_NE(rows[4].find("│ Disclaimer 1 "), std::string::npos);
  EXPECT_NE(rows[20].find("│ Disclaimer 17 "), std::string::npos);
  EXPECT_NE(rows[22].find(" Press RETURN to Accept, ESCAPE to Quit "), std::string::npos);
  EXPECT_EQ(s.tones().size(), 1u);  // x
  EXPECT_EQ(s.attr(2, 1), 113);     // accepted: the bar
}

// Two runs: first with the publisher text alone, which must show neither text nor picture, then
// with a picture file beside it, whose frame is compared byte for byte.
TEST(Startup, OnAGraphicsDisplayThePublisherScreenIsItsPicture) {
  ShellRun r;
  r.adapter = "vesa";
  r.disc.write("publish.txt", "From the publisher\n");
  r.disc.write("disclaim.txt", "Read me\n");
  test::TempFolder no_frames;
  r.frames = no_frames.path();
  HeadlessSession& s = r.run("Enter @screen");
  ASSERT_EQ(s.snapshots().size(), 1u);
  EXPECT_EQ(s.snapshots()[0].find("From the publisher"), std::string::npos) << "no picture, no publisher screen";
  EXPECT_TRUE(std::filesystem::is_empty(no_frames.path()));

  // A picture of coloured squares: the frame shows it at full size, in its own colours.
  qfmkdisc::Figure picture;
  // Red is the low six bits of the index and blue its upper six, so both stay within the palette's
  // 0 to 63; green is left alone. Index 200, for example, gives red 8 and blue 50.
  for (int i = 0; i < 256; ++i) {
    picture.palette[static_cast<std::size_t>(i) * 3] = static_cast<std::uint8_t>(i & 63);
    picture.palette[static_cast<std::size_t>(i) * 3 + 2] = static_cast<std::uint8_t>(i >> 2);
  }
  // The expected frame is a binary PPM with a maximum of 63, so palette values go into it without
  // scaling.
  std::string want = "P6\n640 480\n63\n";
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      // Sixteen squares across and sixteen down use each of the 256 colours once. The division
      // comes before the multiplication: x = 100, y = 70 gives 2 + 2 * 16 = 34, and the last
      // square gives 15 + 240 = 255, which still fits a byte.
      const auto index = static_cast<std::uint8_t>(x / 40 + y / 30 * 16);
      picture.pixels.push_back(index);
      // A list of characters is appended because a green of 0 is a zero byte, which would end an
      // ordinary C string.
      want.append({static_cast<char>(index & 63), 0, static_cast<char>(index >> 2)});
    }
  ShellRun with_picture;
  with_picture.adapter = "vesa";
  test::TempFolder frames;
  with_picture.frames = frames.path();
  with_picture.disc.write("publish.txt", "From the publisher\n");
  with_picture.disc.write("publish.scf", qfmkdisc::scf_bytes(picture));
  with_picture.disc.write("disclaim.txt", "Read me\n");
  // x typed while the picture shows ends it; the disclaimer never sees it (it would beep).
  HeadlessSession& t = with_picture.run("Enter @ahead x Enter");
  EXPECT_TRUE(t.tones().empty());
  EXPECT_EQ(t.attr(2, 1), 113);  // the disclaimer took Enter: the bar
  EXPECT_EQ(test::read_file(frames.path() / "001.ppm"), want);
  // A single frame for the whole run: the picture is shown once and nothing after it is drawn in
  // graphics.
  EXPECT_FALSE(std::filesystem::exists(frames.path() / "002.ppm"));
  // The display must be back in text mode by the time the bar is up.
  EXPECT_FALSE(t.machine().adapter.graphics_on());
}

TEST(Startup, ThePublisherPictureStaysAboutNineSecondsWithoutAKey) {
  ShellRun r;
  r.adapter = "stdvga";
  qfmkdisc::Figure picture;
  // One flat colour will do, since only the time counts: all pixels use entry 1, whose red is set
  // just below.
  picture.pixels.assign(640 * 480, 1);
  picture.palette[3] = 63;
  r.disc.write("publish.scf", qfmkdisc::scf_bytes(picture));
  r.disc.write("disclaim.txt", "Read me\n");
  HeadlessSession& s = r.run("Enter @screen");
  ASSERT_EQ(s.snapshots().size(), 1u);
  // Twenty periods of eight ticks, then the disclaimer.
  EXPECT_GE(s.machine().clock.elapsed(), 160u);
  // The clock counts from the start of the run, so the upper limit leaves 40 ticks for everything
  // besides the picture. At about 18.2 ticks a second, 160 ticks are 8.8 seconds.
  EXPECT_LT(s.machine().clock.elapsed(), 200u);
}

// An empty file still counts as a disclaimer: the window opens with its prompt and waits for an
// answer, and is not skipped as it would be with no file.
TEST(Startup, EmptyDisclaimerShowsOnlyThePromptAndEscapeQuits) {
  ShellRun r;
  r.disc.write("disclaim.txt", "");
  HeadlessSession& s = r.run("Enter @screen Esc");
  ASSERT_EQ(s.snapshots().size(), 1u);
  EXPECT_NE(s.snapshots()[0].find("│          Press RETURN to Accept, ESCAPE to Quit"), std::string::npos);
  EXPECT_FALSE(s.ended_by_script());
  EXPECT_TRUE(r.screen_has("Quillfinder -- Search in Seconds"));
}

TEST(Startup, F2SkipsThePublisherScreenAtTheFirstDiscStartOnly) {
  ShellRun r;
  r.disc.write("publish.txt", "From the publisher\n");
  r.disc.write("disclaim.txt", "Read me\n");
  // F2, the disclaimer (no publisher text beneath), change disc, the disclaimer again.
  HeadlessSession& s = r.run("F2 @screen Enter E Enter Enter @screen");
  ASSERT_EQ(s.snapshots().size(), 2u);
  EXPECT_EQ(s.snapshots()[0].find("From the publisher"), std::string::npos);
  EXPECT_NE(s.snapshots()[1].find("From the publisher"), std::string::npos);
}

// Whenever the publisher screen shows nothing (F2, or a graphics display and no picture) the
// disclaimer stands on a clean screen: nothing of the welcome screen is left around it.
TEST(Startup, TheDisclaimerIsDrawnOnACleanScreen) {
  struct Case {
    const char* keys;
    std::vector<std::string> options;
  } cases[] = {{"F2 @screen", {}}, {"Enter @screen", {"-vstdvga"}}};
  // The first case skips the publisher screen by key. The second names a graphics card while the
  // disc has only the text, so there is no picture to show. Both must reach the disclaimer with
  // the same clean surroundings.
  for (const Case& c : cases) {
    ShellRun r;
    r.disc.write("publish.txt", "From the publisher\n");
    r.disc.write("disclaim.txt", "Read me\n");
    HeadlessSession& s = r.run(c.keys, c.options);
    ASSERT_EQ(s.snapshots().size(), 1u) << c.keys;
    const std::string& shot = s.snapshots()[0];
    EXPECT_EQ(shot.find("Welcome to Quillfinder"), std::string::npos) << c.keys;
    EXPECT_EQ(shot.find("Press F1 for Help"), std::string::npos) << c.keys;
    EXPECT_NE(shot.find("│ Read me "), std::string::npos) << c.keys;
    // The welcome frame ran round the whole screen: its corners and sides are gone.
    for (const auto& [row, col] : {std::pair{0, 0}, {0, 79}, {12, 0}, {12, 79}, {24, 0}, {24, 79}, {1, 30}})
      EXPECT_EQ(s.attr(row, col), 7) << c.keys << " at " << row << "," << col;
    // The comparison is by bytes, which is enough: a frame character takes several bytes in the
    // snapshot, so one left in the top row would break the run of 80 blanks.
    EXPECT_EQ(shot.substr(0, 80), std::string(80, ' ')) << c.keys;
  }
}

// Sets the file's time back by whole days from now. The file must exist already, because this form
// of `last_write_time` throws on failure; callers therefore pass the path that `write` returns.
void set_date(const std::filesystem::path& file, int days_ago) {
  std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * days_ago));
}

// The notice appears when the disc has a copy and the start-up directory has none or an older one.
// In the equal pair the disc's file is stamped a moment after the other, and that small difference
// must not count as newer.
TEST(Startup, UpdateNoticeWhenTheDiscCarriesANewerCopy) {
  struct Case {
    int home_days_ago;  // -1: no copy in the start-up directory
    int disc_days_ago;  // -1: none on the disc
    bool notice;
  } cases[] = {{10, 2, true}, {2, 2, false}, {2, 10, false}, {-1, 2, true}, {2, -1, false}, {-1, -1, false}};
  for (const Case& c : cases) {
    ShellRun r;
    if (c.home_days_ago >= 0) set_date(r.home.write("qfsg.exe", "x"), c.home_days_ago);
    // The capitals differ from the name used in the home folder on purpose of the look-up: the
    // file is found in either case, as the lower-case copy further down shows.
    if (c.disc_days_ago >= 0) set_date(r.disc.write("QFSG.EXE", "x"), c.disc_days_ago);
    // The snapshot is taken in every case, either of the notice or of the bar, so a missing notice
    // is checked on a real screen.
    HeadlessSession& s = r.run("Enter @screen");
    ASSERT_EQ(s.snapshots().size(), 1u);
    const bool shown = s.snapshots()[0].find("It appears that the version of Quillfinder on your CD-ROM disc") != std::string::npos;
    EXPECT_EQ(shown, c.notice) << c.home_days_ago << " " << c.disc_days_ago;
    if (shown) {
      EXPECT_EQ(s.attr(5, 10), 113);
      EXPECT_NE(s.snapshots()[0].find("drive and type SETUP  ."), std::string::npos);
    }
  }
  // Any key, an extended one included, goes on to the bar.
  ShellRun r;
  set_date(r.disc.write("qfsg.exe", "x"), 1);
  HeadlessSession& s = r.run("Enter F5");
  EXPECT_EQ(s.attr(2, 1), 113);
  EXPECT_TRUE(s.tones().empty());
}

// Names from the file replace the defaults from the front, and what the file leaves out keeps its
// default; a fifth line is ignored. A name holds 18 characters at most: of the 25 letters, the
// first 18 make one name, the 19th, s, is lost, and the last six become the next name.
TEST(Startup, MenuNamesFromTheDisc) {
  struct Case {
    std::string file;
    std::vector<std::string> names;
  } cases[] = {
      {"Verse\nBook\n", {"Verse", "Book", "Subject", "Title"}},
      {"", {"Word", "Author", "Subject", "Title"}},
      {"abcdefghijklmnopqrstuvwxy\n", {"abcdefghijklmnopqr", "tuvwxy", "Subject", "Title"}},
      {"A\nB\nC\nD\nE\n", {"A", "B", "C", "D"}},
  };
  for (const Case& c : cases) {
    ShellRun r;
    r.disc.write("search.dat", c.file);
    r.disc.write("BROWSE.DAT", c.file);
    HeadlessSession& s = r.run("Enter");
    EXPECT_EQ(s.program().shell.search_menu_names, c.names) << c.file;
    EXPECT_EQ(s.program().shell.browse_menu_names.size(), 4u);
    // The browse menu has plural defaults, so only the empty file, which leaves "Word" in the
    // search menu, gives a different first name here.
    EXPECT_EQ(s.program().shell.browse_menu_names[0], c.names[0] == "Word" ? "Words" : c.names[0]);
  }
}

TEST(Startup, DisplayNotInTextModeEndsAtOnce) {
  ShellRun r;
  // The session is made by hand so that the display mode can be changed before the program starts.
  // Mode 0x13 is a graphics mode, 320 by 200.
  r.session = std::make_unique<HeadlessSession>(r.home.path(), std::vector<std::filesystem::path>{r.disc.path()});
  r.session->machine().video.set_display_mode(0x13);
  // This ending returns 1, while the failed TMP setting in the last test returns 0.
  EXPECT_EQ(r.session->run("Enter"), 1);
  EXPECT_EQ(r.session->console_output(), "Video must be in 80 column text mode");
  EXPECT_FALSE(std::filesystem::exists(r.home.path() / "PRINTER.CFG"));
}

// A DOS without room in its environment.
class NoEnvironmentDos : public test::ForwardingDos {
 public:
  using ForwardingDos::ForwardingDos;
  // Both answers are needed: the variable looks unset, so the program tries to set it, and the
  // attempt then fails. All other calls pass through to the wrapped DOS.
  std::optional<std::string> get_env(std::string_view) override { return std::nullopt; }
  bool set_env(std::string_view, std::string_view) override { return false; }
};

TEST(Startup, TmpThatCannotBeSetEndsTheRun) {
  test::TempFolder home;
  platform::HeadlessPlatform machine;
  machine.dos.map_drive('C', home.path());
  machine.dos.select_drive('C');
  // The wrapper forwards to the machine's own DOS, so the console text can still be read from
  // `machine.dos` after the run.
  NoEnvironmentDos dos(machine.dos);
  platform::Platform platform{machine.video, machine.keyboard, machine.clock, machine.speaker, dos, machine.cdrom,
                              machine.printer, machine.adapter};
  Program p(platform);
  EXPECT_EQ(run_program(p, {}), 0);
  // The message is 46 characters long with its newline; only the start of the output is compared.
  EXPECT_EQ(machine.dos.console_output.substr(0, 46), "Cannot set TMP environment string, exiting...\n");
  // The program waits at least 30 ticks, more than a second and a half, before it returns, which
  // leaves time to read the message.
  EXPECT_GE(machine.clock.elapsed(), 30u);
  EXPECT_FALSE(std::filesystem::exists(home.path() / "PRINTER.CFG"));
}

}  // namespace
}  // namespace qf
