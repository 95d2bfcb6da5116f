// `qf --headless` from the command line: the screen, attributes and tones it prints, and its
// exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/shell/shell_fixture.h"
#include "tests/support/command.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

using CliRun = test::CommandRun;
// The arguments are pasted in as shell text, so callers quote key lists themselves and can append
// redirections such as </dev/null.
CliRun run_qf(const std::string& args) { return test::run_command(std::string(QF_EXECUTABLE) + " " + args); }

using test::lines_of;

// Each test builds its own, so settings written to the home folder by one test cannot reach
// another.
struct Discs {
  test::TempFolder home, disc;
  Discs() { test::write_disc(disc, test::ONE_DATABASE); }
  std::string args() const { return "--disc " + disc.path().string() + " --home " + home.path().string(); }
};

TEST(HeadlessCli, PrintsTheScreenWithAttributesAndTones) {
  Discs d;
  // Right Right leaves Contents current; the first s moves to Search and the second, already
  // there, gives the single tone.
  CliRun r = run_qf("--headless --keys \"Enter Right Right s s\" --attrs --beeps " + d.args());
  ASSERT_EQ(r.status, 0) << r.out;
  const auto lines = lines_of(r.out);
  // 25 screen rows, the separator, 25 attribute rows and one tone line make 52, so the tone is
  // lines[51]. The assertion stops the test before any index could run past the end.
  ASSERT_EQ(lines.size(), 25u + 1 + 25 + 1) << r.out;
  // The box character takes three bytes in UTF-8, and the eight cells after it one each.
  EXPECT_EQ(lines[2].substr(0, 3 + 8), "│ Search ");
  EXPECT_EQ(lines[25], "--");
  const std::string& row2 = lines[26 + 2];
  // Two hex digits for each of 80 columns, so column c starts at offset 2 * c.
  ASSERT_EQ(row2.size(), 160u);
  EXPECT_EQ(row2.substr(1 * 2, 8 * 2), "7171717171717171");  // Search is current
  EXPECT_EQ(lines[51], "beep 200 1");  // "s" on Search beeps
}

TEST(HeadlessCli, ContentsIsHighlightedAfterRightRight) {
  Discs d;
  CliRun r = run_qf("--headless --keys \"Enter Right Right\" --attrs " + d.args());
  const auto lines = lines_of(r.out);
  ASSERT_GE(lines.size(), 51u);
  const std::string& row2 = lines[26 + 2];
  // Columns 21 to 30, read from offset 42 for 20 digits.
  EXPECT_EQ(row2.substr(21 * 2, 10 * 2), "71717171717171717171");
  EXPECT_EQ(row2.substr(1 * 2, 8 * 2), "1f1f1f1f1f1f1f1f");
}

TEST(HeadlessCli, ScreenSnapshotsAndExitCodes) {
  Discs d;
  CliRun r = run_qf("--headless --keys \"Enter Right @screen Left\" " + d.args());
  EXPECT_EQ(r.status, 0);
  // The @screen snapshot, one line between, then the final screen.
  EXPECT_EQ(lines_of(r.out).size(), 25u + 1 + 25);
  EXPECT_EQ(run_qf("--headless --bogus " + d.args()).status, 2);
  EXPECT_EQ(run_qf("--headless --keys \"@ahead\" " + d.args()).status, 2);
  EXPECT_EQ(run_qf("--headless --keys \"Enter E Enter\" " + d.args()).status, 0);
}

TEST(HeadlessCli, UsageErrorsPrintTheUsageOnTheTerminalProgramToo) {
  Discs d;
  const std::string usage =
      "Usage: qf [-ddrive] [-vcard] \n"
      "  -d   specify drive letter (e.g. -dh) \n"
      "  -v   specify VGA card chipset (e.g. -vtseng,-vstdvga,-vall for list) \n"
      "  -?   display usage message\n";
  // Without --headless: the terminal front end, which prints before it takes the screen.
  CliRun r = run_qf("-x " + d.args() + " </dev/null");
  // Unlike --bogus under --headless, which gives 2, a bad option here prints the usage and ends
  // with 0.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, usage);
  CliRun all = run_qf("-vall " + d.args() + " </dev/null");
  EXPECT_EQ(all.out.substr(0, usage.size()), usage);
  EXPECT_NE(all.out.find("Values for -vcard usage:\n\ttseng        Tseng Labs ET3000 chipset\n"), std::string::npos);
  // Four usage lines, the "Values" heading and 20 more.
  EXPECT_EQ(lines_of(all.out).size(), 4u + 1 + 20);
  EXPECT_FALSE(std::filesystem::exists(d.home.path() / "PRINTER.CFG"));
}

}  // namespace
}  // namespace qf
