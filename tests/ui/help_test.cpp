// F1 help as the user meets it: topics, pages and their hints, the not-found dialog, and where
// the help file is looked for. Also the message file's blocks and the banner line.
#include <gtest/gtest.h>

#include <cstring>

#include "shell/program.h"
#include "tests/shell/shell_fixture.h"
#include "ui/help.h"
#include "ui/messages.h"

namespace qf {
namespace {

using test::help_topic;
using test::ShellRun;

// Topics 0-24, each one page whose first line names it.
std::string every_topic() {
  // The first line is no topic marker and must be passed over before topic 0 is found.
  std::string s = "Help file of the fixture disc\n";
  for (int t = 0; t <= 24; ++t) s += help_topic(t, {"Topic " + std::to_string(t) + " help", "more"});
  return s + "#HEND\n";
}

// Numbers run from 1, so the text on a row tells which line of the topic it is.
std::vector<std::string> lines(const std::string& prefix, int n) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back(prefix + " " + std::to_string(i));
  return v;
}

// Fixes the layout the other tests build on: the frame runs from row 13 to row 23, the text starts
// at row 14 and column 6 after two blanks, and the hint stands on row 22. That leaves rows 14 to
// 21, eight lines, for a page.
TEST(Help, TopicOnTheWelcomeScreen) {
  ShellRun r;
  r.home.write("helptext", every_topic());
  HeadlessSession& s = r.run("F1");
  EXPECT_EQ(r.cells(14, 6, 16), "  Topic 0 help  ");
  EXPECT_EQ(s.attr(14, 8), 9);
  EXPECT_EQ(s.attr(16, 6), 3);  // the rest of the page area
  EXPECT_EQ(r.cells(15, 6, 6), "  more");
  EXPECT_EQ(r.cells(22, 25, 24), " ESCAPE back to program ");
  EXPECT_EQ(s.attr(22, 25), 79);
  EXPECT_EQ(r.cells(13, 5, 1), "┌");  // window 27
  EXPECT_EQ(r.cells(23, 71, 1), "┘");
}

// Of the five keys, F1 and Esc are accepted; Space, x and Down each give a tone because there is
// no other page. The welcome screen's prompt must be back after Esc.
TEST(Help, EscapeClosesTheTopicAndOtherKeysBeep) {
  ShellRun r;
  r.home.write("helptext", every_topic());
  HeadlessSession& s = r.run("F1 Space x Down Esc");
  EXPECT_EQ(s.tones().size(), 3u);  // one page: Space and Down beep too
  EXPECT_TRUE(r.screen_has("Press the Escape key to Quit.  Press F1 for Help."));
  EXPECT_FALSE(r.screen_has("Topic 0 help"));
}

TEST(Help, PagesOfATopic) {
  ShellRun r;
  r.home.write("helptext", help_topic(0, lines("Line", 20)) + "#HEND\n");
  struct Step {
    const char* keys;
    const char* first_line;
    int hint_column;
    const char* hint;
    int beeps;
  } steps[] = {
      {"F1", "  Line 1", 21, " SPACE for more, ESCAPE back ", 0},
      {"F1 Space", "  Line 9", 12, " SPACE for more, UP-ARROW for previous, ESCAPE back ", 0},
      {"F1 Space PgDn", "  Line 17", 18, " UP-ARROW for previous, ESCAPE back ", 0},
      {"F1 Down Down Space", "  Line 17", 18, " UP-ARROW for previous, ESCAPE back ", 1},
      {"F1 Space Space Up", "  Line 9", 12, " SPACE for more, UP-ARROW for previous, ESCAPE back ", 0},
      {"F1 Space PgUp", "  Line 1", 21, " SPACE for more, ESCAPE back ", 0},
      {"F1 Up", "  Line 1", 21, " SPACE for more, ESCAPE back ", 1},
  };
  // A new run for each step keeps the tones and the page of one step out of the next.
  for (const Step& st : steps) {
    ShellRun run;
    run.home.write("helptext", help_topic(0, lines("Line", 20)) + "#HEND\n");
    HeadlessSession& s = run.run(st.keys);
    EXPECT_EQ(run.cells(14, 6, static_cast<int>(std::strlen(st.first_line))), st.first_line) << st.keys;
    EXPECT_EQ(run.cells(22, st.hint_column, static_cast<int>(std::strlen(st.hint))), st.hint) << st.keys;
    EXPECT_EQ(static_cast<int>(s.tones().size()), st.beeps) << st.keys;
  }
  // The last page has four lines; the rows below them are cleared.
  ShellRun last;
  last.home.write("helptext", help_topic(0, lines("Line", 20)) + "#HEND\n");
  last.run("F1 Space Space");
  EXPECT_EQ(last.cells(17, 6, 9), "  Line 20");
  EXPECT_EQ(last.cells(18, 6, 9), "         ");
}

// The cut is by position, not by looking for an opening quote. From `xx"quoted" word" trailing`
// the first two characters go, then what follows the last quote, which leaves `"quoted" word`. The
// line without a quote loses only "no".
TEST(Help, TextLinesLoseTheirFirstTwoCharactersAndEndAtTheLastQuote) {
  ShellRun r;
  r.home.write("helptext", "#H0 1\n \"Search\"\nxx\"quoted\" word\" trailing\nno quote at all\n#HEND\n");
  r.run("F1");
  EXPECT_EQ(r.cells(14, 6, 10), "  Search  ");
  EXPECT_EQ(r.cells(15, 6, 20), "  \"quoted\" word     ");
  EXPECT_EQ(r.cells(16, 6, 18), "   quote at all   ");  // no quote: the whole line
}

// A file whose topic marker cannot be read, here without a topic number or without the second
// number, is treated the same as no file at all. The x must beep and leave the dialog open.
TEST(Help, NotFoundDialog) {
  const char* files[] = {nullptr, "#Hx 1\n \"bad marker\"\n#HEND\n", "#H0\n \"one number\"\n"};
  for (const char* file : files) {
    ShellRun r;
    if (file) r.home.write("helptext", file);
    HeadlessSession& s = r.run("F1 x");
    EXPECT_EQ(r.cells(20, 50, 25), " Helptext file not found ") << (file ? file : "none");
    EXPECT_EQ(r.cells(22, 50, 24), " ESCAPE back to program ");
    EXPECT_EQ(s.attr(20, 50), 79);
    EXPECT_EQ(s.tones().size(), 1u);
    EXPECT_EQ(s.program().help.load_result, -1);
  }
}

// Both places hold topic 0 with different texts, so the text on the screen tells which file was
// read. The second run shows that the disc's file is used when the start-up folder has none.
TEST(Help, StartupDirectoryComesBeforeTheDisc) {
  ShellRun r;
  r.home.write("helptext", help_topic(0, {"From the start-up directory"}));
  r.disc.write("HELPTEXT", help_topic(0, {"From the disc"}));
  r.run("F1");
  EXPECT_TRUE(r.screen_has("From the start-up directory"));
  ShellRun disc_only;
  disc_only.disc.write("helptext", help_topic(0, {"From the disc"}));
  disc_only.run("F1");
  EXPECT_TRUE(disc_only.screen_has("From the disc"));
}

TEST(Help, ScanStopsAtTheEndMarkerOrATopicAbove24) {
  struct Case {
    std::string file;
    int topic;  // shown with F1 on the Database list (topic 9)
    bool found;
  } cases[] = {
      {help_topic(9, {"Nine"}) + "#HEND\n", 9, true},
      {help_topic(9, {"Nine"}), 9, true},                                  // no end marker: found anyway
      {help_topic(25, {"Big"}) + help_topic(9, {"Nine"}) + "#HEND\n", 9, false},  // 25 ends the scan
      {"#XEND\n" + help_topic(9, {"Nine"}), 9, false},                    // any #?E line ends it
      {help_topic(-3, {"Minus"}) + help_topic(9, {"Nine"}), 9, true},     // a negative topic is passed over
  };
  for (const Case& c : cases) {
    // With two databases the Enter leads to the list of databases, where F1 asks for topic 9.
    ShellRun r(test::TWO_DATABASES);
    r.home.write("helptext", c.file);
    r.run("Enter F1");
    EXPECT_EQ(r.screen_has("Nine"), c.found) << c.file;
    // A scan that ends before topic 9 is not a load error: the result stays 0, unlike the -1 of
    // NotFoundDialog.
    EXPECT_EQ(r.session->program().help.load_result, 0) << c.file;
  }
}

// The keys are typed from the program's start, and `topic` is the number that must appear in the
// help text.
struct TopicCase {
  const char* keys;
  int topic;
};

TEST(Help, EveryShellScreenShowsItsTopic) {
  const TopicCase cases[] = {
      {"F1", 0},                           // welcome screen
      {"Enter F1", 9},                     // the database list at start-up
      {"Enter Enter d F1", 9},             // the database list from the bar
      {"Enter Enter E F1", 5},             // the Change/Exit menu
      {"Enter Enter E Enter F1", 19},      // change disc
      {"Enter Enter E Down Enter F1", 20}, // change drive
      {"Enter Enter p F1", 21},            // the Printer menu
      {"Enter Enter p Enter F1", 23},      // printer types
      {"Enter Enter p Down Enter F1", 24}, // ports
  };
  for (const TopicCase& c : cases) {
    // Two databases are needed, since with them the list at start-up is shown and the second Enter
    // picks from it.
    ShellRun r(test::TWO_DATABASES);
    r.home.write("helptext", every_topic());
    r.run(c.keys);
    EXPECT_TRUE(r.screen_has("Topic " + std::to_string(c.topic) + " help ")) << c.keys;
  }
}

// The numbers in the markers are ignored: 7, 3 and 5 become blocks 0, 1 and 2. The text before the
// first marker belongs to no block, and #MEND ends the count, so #M9 is not reached. Block 1 gives
// the banner line, with its indent and line end kept.
TEST(Messages, BlocksAreNumberedInFileOrder) {
  ShellRun r;
  r.disc.write("msgtext", "comment\n#M7\nWelcome\n#M3\n  The banner line\n#M5\nBye\n#MEND\n#M9\nafter the end\n");
  HeadlessSession& s = r.run("");
  Program& p = s.program();
  EXPECT_EQ(p.messages.count, 3);
  std::vector<std::string> block;
  ASSERT_TRUE(read_message_block(p, 2, 11, block));
  EXPECT_EQ(block, (std::vector<std::string>{"Bye\n"}));
  EXPECT_EQ(get_banner_line(p), "  The banner line\n");
  EXPECT_FALSE(read_message_block(p, 3, 11, block));
}

// The three cases are no file, a file without block 1, and a file whose block 1 has no lines. The
// built-in banner is 70 characters: 38 before the name and 32 from there on.
TEST(Messages, BannerFallsBackToTheBuiltInOne) {
  EXPECT_EQ(built_in_banner().size(), 70u);
  EXPECT_EQ(built_in_banner().substr(38), "Quillfinder -- Search In Seconds");
  const char* files[] = {nullptr, "#M0\nWelcome only\n", "#M0\nA\n#M1\n"};
  for (const char* file : files) {
    ShellRun r;
    if (file) r.disc.write("msgtext", file);
    HeadlessSession& s = r.run("");
    EXPECT_EQ(get_banner_line(s.program()), built_in_banner()) << (file ? file : "none");
  }
}

// The exit text is the third block. This file has two, so leaving with Alt-X and y must bring the
// built-in notice, which is spelled with a small "in", unlike the banner.
TEST(Messages, FewerThanThreeBlocksBringTheBuiltInExitNotice) {
  ShellRun r;
  r.disc.write("msgtext", "#M0\nHello from the disc\n#M1\nBanner\n");
  HeadlessSession& s = r.run("Enter Alt-X y");
  EXPECT_FALSE(s.ended_by_script());
  EXPECT_TRUE(r.screen_has("Quillfinder -- Search in Seconds"));
}

}  // namespace
}  // namespace qf
