// `qf --headless --printer DEVICE=TARGET`: a printout from the document viewer reaches the
// device's target, a file or a command's standard input.
#include <gtest/gtest.h>

#include "tests/support/command.h"
#include "tests/support/genesis_disc.h"
#include "tests/support/lone_program.h"
#include "tests/support/pdf_info.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

using test::CommandRun;
CommandRun run(const std::string& command) { return test::run_command(command); }

struct MiniDisc {
  test::TempFolder source, disc, home, data;
  MiniDisc() {
    test::build_genesis_disc(source, disc.path() / "d");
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

// A command that takes only part of the printout and ends well: the program's printer error
// notice, not silence.
TEST(PrintCli, ACommandThatDoesNotTakeThePrintoutGivesThePrinterError) {
  MiniDisc m;
  for (const char* command : {"|true", "|head -c 10 >/dev/null"}) {
    SCOPED_TRACE(command);
    const CommandRun r = run(m.qf(std::string("--printer 'LPT1=") + command + "'"));
    EXPECT_EQ(r.status, 0) << r.out;
    // While printing (the Printer Error menu) or at the end of the job (the notice), as the
    // command's end falls.
    EXPECT_NE(r.out.find("Printer Error!"), std::string::npos) << r.out;
  }
}

bool have_poppler() { return !run("command -v pdfinfo pdftotext").out.empty(); }

TEST(PrintCli, APdfDeviceHoldsThePrintoutsOfTheRun) {
  if (!have_poppler()) GTEST_SKIP() << "poppler-utils is not installed";
  MiniDisc m;
  const auto pdf = m.data.path() / "printout.pdf";
  // Printed twice in one run: two pages, the second printout after the first.
  std::string command = m.qf("--printer LPT1=pdf:" + pdf.string());
  command.insert(command.rfind("F7'"), "F7 ");
  const CommandRun r = run("LC_ALL=C.UTF-8 " + command);
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string info = run("pdfinfo '" + pdf.string() + "'").out;
  EXPECT_EQ(test::pdf_info_field(info, "Pages"), "2") << info;
  EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
  const std::string text = run("pdftotext -layout '" + pdf.string() + "' -").out;
  EXPECT_NE(text.find("DataBase: The Holy Bible"), std::string::npos) << text;
  EXPECT_NE(text.find("In the beginning God created the heaven and the earth."), std::string::npos) << text;
  EXPECT_NE(text.find("<< End of Text >>"), std::string::npos) << text;
}

// A program without its PDF module: the PDF device is a printer that is not there, so the
// printout gets the printer error and no file is written.
TEST(PrintCli, WithoutThePdfModuleAPdfDeviceGivesThePrinterError) {
  MiniDisc m;
  const test::LoneProgram lone;
  const auto pdf = m.data.path() / "printout.pdf";
  std::string command = m.qf("--printer LPT1=pdf:" + pdf.string());
  command.replace(command.find(QF_EXECUTABLE), std::string(QF_EXECUTABLE).size(), lone.path());
  const CommandRun r = run(command);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Printer Error!"), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists(pdf));
}

// A text printout (the demo disc's table of the books, in two parts of 80 columns) and a figure
// printout (its map of the chapters, F7 on the figure) in one run: the pages of both, in order.
TEST(PrintCli, ATextAndAFigurePrintoutInOnePdf) {
  if (!have_poppler()) GTEST_SKIP() << "poppler-utils is not installed";
  test::TempFolder home, data;
  const auto pdf = data.path() / "both.pdf";
  const CommandRun r = run(std::string(QF_EXECUTABLE) + " --headless --home '" + home.path().string() +
                           "' --printer LPT1=pdf:" + pdf.string() +
                           " --keys 'Enter Enter Enter C Enter F7 Esc Down Enter F7 Esc'");
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string info = run("pdfinfo '" + pdf.string() + "'").out;
  // Each part of the table runs over two sheets of 66 lines; the figure has a sheet of its own.
  EXPECT_EQ(test::pdf_info_field(info, "Pages"), "5") << info;
  const std::string first = run("pdftotext -layout -f 1 -l 1 '" + pdf.string() + "' -").out;
  EXPECT_NE(first.find("Part: 1"), std::string::npos) << first;
  EXPECT_NE(first.find("  1 Genesis           Old           50"), std::string::npos) << first;
  EXPECT_NE(run("pdftotext -f 3 -l 3 '" + pdf.string() + "' -").out.find("Part: 2"), std::string::npos);
  // The figure at its printed size: Not Supported prints 1200 x 900 dots at 150 an inch.
  const std::string images = run("pdfimages -list '" + pdf.string() + "'").out;
  EXPECT_NE(images.find("   5     0 stencil  1200   900 "), std::string::npos) << images;
  EXPECT_NE(images.find("   150   150 "), std::string::npos) << images;
  EXPECT_EQ(run("pdftotext -f 5 -l 5 '" + pdf.string() + "' - | tr -d ' \\n\\f'").out, "");
}

// The locale's paper: Letter where the locale says so (a locale made for the test).
TEST(PrintCli, APdfIsOnLetterPaperInALocaleThatUsesIt) {
  if (!have_poppler()) GTEST_SKIP() << "poppler-utils is not installed";
  MiniDisc m;
  const auto locales = m.data.path() / "locales";
  std::filesystem::create_directory(locales);
  if (run("localedef -i en_US -f UTF-8 '" + (locales / "en_US.UTF-8").string() + "'").status != 0)
    GTEST_SKIP() << "cannot make the en_US locale";
  const auto pdf = m.data.path() / "letter.pdf";
  // The C library keeps, unfreed, the LOCPATH a locale was loaded from: a sanitized build is not
  // to count that against the program.
  const CommandRun r = run("ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" LOCPATH='" + locales.string() +
                           "' LC_ALL= LC_PAPER=en_US.UTF-8 " +
                           m.qf("--printer LPT1=pdf:" + pdf.string()));
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string info = run("pdfinfo '" + pdf.string() + "'").out;
  EXPECT_EQ(test::pdf_info_field(info, "Page size"), "612 x 792 pts (letter)") << info;
}

}  // namespace
}  // namespace qf
