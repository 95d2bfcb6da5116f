// `qf --headless --printer DEVICE=TARGET`: a printout from the document viewer reaches the
// device's target, a file or a command's standard input.
#include <gtest/gtest.h>

#include "tests/support/command.h"
#include "tests/support/temp_folder.h"
#include "tools/qfmkdisc/builder.h"

namespace qf {
namespace {

using test::CommandRun;
CommandRun run(const std::string& command) { return test::run_command(command); }

struct MiniDisc {
  test::TempFolder source, disc, home, data;
  MiniDisc() {
    source.write("disc.txt", "database: bible\n");
    source.write("bible/database.txt", "code: BIB\ntitle: The Holy Bible\nkind: text\n");
    source.write("bible/contents.txt", "Genesis\n  doc: gen1.txt\n");
    source.write("bible/gen1.txt", "Title: Genesis 1\n\nIn the beginning God created the heaven and the earth.\n");
    std::string error;
    EXPECT_EQ(qfmkdisc::build_disc(source.path(), disc.path() / "d", {}, error), 0) << error;
  }
  // Welcome, Contents, the book, its chapter, then F7 in the viewer.
  std::string qf(const std::string& printer_options) const {
    return "XDG_DATA_HOME='" + data.path().string() + "' " + QF_EXECUTABLE + " --headless --disc '" +
           (disc.path() / "d").string() + "' --home '" + home.path().string() + "' " + printer_options +
           " --keys 'Enter Right Right Enter Enter Enter F7'";
  }
};

const std::string END = "\r\n" + std::string(31, ' ') + "<< End of Text >>\f";

TEST(PrintCli, PrintoutReachesACommandsStandardInput) {
  MiniDisc m;
  const auto out = m.data.path() / "piped.prn";
  const CommandRun r = run(m.qf("--printer 'LPT1=|cat > " + out.string() + "'"));
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string printed = m.data.read("piped.prn");
  EXPECT_NE(printed.find("DataBase: The Holy Bible\r\n   Title: Genesis 1\r\nSearched: No search criteria specified.\r\n\r\n"),
            std::string::npos)
      << printed;
  EXPECT_TRUE(printed.ends_with("In the beginning God created the heaven and the earth.\r\n" + END)) << printed;
}

TEST(PrintCli, FileTargetsAreAppendedAndHeadlessRunsOtherwiseKeepPrintoutsToThemselves) {
  MiniDisc m;
  const auto out = m.data.path() / "lpt1.prn";
  EXPECT_EQ(run(m.qf("--printer lpt1=" + out.string())).status, 0);
  EXPECT_EQ(run(m.qf("--printer LPT1=" + out.string())).status, 0);
  const std::string printed = m.data.read("lpt1.prn");
  EXPECT_EQ(printed.size() % 2, 0u);
  EXPECT_EQ(printed.substr(0, printed.size() / 2), printed.substr(printed.size() / 2));
  EXPECT_TRUE(printed.ends_with(END));
  // Without --printer nothing is written to the data folder.
  EXPECT_EQ(run(m.qf("")).status, 0);
  EXPECT_FALSE(std::filesystem::exists(m.data.path() / "quillfinder" / "lpt1.txt"));
}

TEST(PrintCli, MalformedPrinterOptions) {
  test::TempFolder disc;
  for (const char* bad : {"--printer LPT9=/tmp/x", "--printer LPT1", "--printer LPT1="}) {
    const CommandRun r = run(std::string(QF_EXECUTABLE) + " --headless --disc '" + disc.path().string() + "' " + bad + " --keys Esc");
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.out.find("qf: --printer"), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace qf
