// F7 and F8 as the user meets them in the document viewer and the table viewer: what reaches
// the printer and the file.
#include <gtest/gtest.h>

#include <filesystem>

#include "documents/document_store.h"
#include "documents/table_viewer.h"
#include "documents/viewer.h"
#include "output/print.h"
#include "shell/program.h"
#include "tests/documents/viewer_fixture.h"
#include "ui/messages.h"
#include "ui/windows.h"

namespace qf {
namespace {

using test::ViewerFixture;

std::string crlf(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

struct ViewersFixture : ViewerFixture {
  ViewersFixture() {
    p().catalogue.current.title = "The Holy Bible";
    p().search.criteria.operators[0] = QueryOperator::AND;
    p().search.criteria.lines[0] = "beginning";
    p().search.criteria.operators[1] = QueryOperator::OR;
    p().search.criteria.lines[1] = "light";
    make_window(p(), window_spec(WindowId::copy_to_file));
    make_window(p(), window_spec(WindowId::selection_screen));
  }
  // A document found by the search above.
  DocumentOrigin origin() { return {"The Holy Bible", "Genesis chapter 1", &p().search.criteria}; }
  ViewResult view(std::string_view name) {
    return open_document_view(p(), name, "Genesis chapter 1", 0, nullptr, &p().search.criteria);
  }
};

TEST(PrintFromViewers, F7InTheDocumentViewerPrintsThePages) {
  ViewersFixture f;
  f.p().printer.port = 2;
  std::string body;
  for (int i = 1; i <= 60; ++i) body += "verse " + std::to_string(i) + "\r\n";
  f.document("GEN00001.txt", "$Title{Genesis 1}\r\n" + body);
  const std::string date = date_text(f.machine.clock.now());
  f.keys("F7 Esc");
  f.view("GEN00001.txt");
  const std::string path = document_path("GEN00001.txt");
  char file_line[200];
  std::snprintf(file_line, sizeof file_line, "\n    File: %-28s%24s%14s%-4d\n", path.c_str(), date.c_str(), "Page: ", 1);
  char continuation[200];
  std::snprintf(continuation, sizeof continuation, "\f\n    File: %-28s%24s%14s%-4d\n   Title: Genesis 1\n\n\n",
                path.c_str(), date.c_str(), "Page: ", 2);
  std::string first, second;
  for (int i = 1; i <= 49; ++i) first += "verse " + std::to_string(i) + "\n";
  for (int i = 50; i <= 60; ++i) second += "verse " + std::to_string(i) + "\n";
  const std::string expected = "\n" + built_in_banner() + file_line +
                               "\nDataBase: The Holy Bible\n   Title: Genesis 1\n"
                               "Searched: beginning\n    OR  : light\n\n\n" +
                               first + continuation + second + "\n" + std::string(31, ' ') + "<< End of Text >>\f";
  EXPECT_EQ(f.machine.printer.output("LPT2"), crlf(expected));
  EXPECT_TRUE(f.machine.printer.output("LPT1").empty());
}

TEST(PrintFromViewers, F7InTheTableViewerPrintsEachPartOfAWideTable) {
  ViewersFixture f;
  const std::string wide = std::string(80, '-') + "+";
  f.disc.write("QF/GENF/GENF0001.tab", "$Title{Days of creation}\r\n" + wide + "\r\nday 1  light\r\n");
  f.keys("F7 Esc");
  open_window(f.p(), WindowId::selection_screen);
  show_table(f.p(), f.store().selection_path("GENF0001.tab"), "\\QF\\GEN0\\", f.origin());
  const std::string out = f.machine.printer.output("LPT1");
  EXPECT_NE(out.find("Part: 1   \r\n\r\nDataBase: The Holy Bible\r\n    From: Genesis chapter 1\r\n"), std::string::npos);
  EXPECT_NE(out.find("Part: 2   \r\n"), std::string::npos);
  EXPECT_EQ(out.find("Part: 3"), std::string::npos);
  const std::string titles = "Searched: beginning\r\n    OR  : light\r\n\r\n\r\nDays of creation\r\n\r\n";
  const std::string end = "\r\n" + std::string(31, ' ') + "<< End of Table >>\f";
  EXPECT_NE(out.find(titles + "\r\n" + std::string(80, '-') + "\r\nday 1  light\r\n" + end), std::string::npos) << out;
  EXPECT_NE(out.find(titles + "\r\n+\r\n\r\n" + end), std::string::npos) << out;
}

TEST(PrintFromViewers, F8InTheViewersCopiesToTheNamedFile) {
  ViewersFixture f;
  const std::string doc = "$Title{Genesis 1}\r\nIn the beginning\r\n";
  f.document("GEN00001.txt", doc);
  f.keys("F8 C:\\GEN1.TXT Enter Esc");
  f.view("GEN00001.txt");
  const std::string date = date_text(f.machine.clock.now());
  EXPECT_EQ(f.home.read("GEN1.TXT"), built_in_banner() + "\n    File: " + document_path("GEN00001.txt") + "         " + date +
                                         "\r\nDatabase: The Holy Bible\r\n\r\n\r\n" + doc);

  const std::string table = "$Title{Days}\r\nday 1\r\n";
  f.disc.write("QF/GENF/GENF0001.tab", table);
  f.keys("F8 C:\\DAYS.TXT Enter Esc");
  open_window(f.p(), WindowId::selection_screen);
  show_table(f.p(), f.store().selection_path("GENF0001.tab"), "\\QF\\GEN0\\", f.origin());
  EXPECT_EQ(f.home.read("DAYS.TXT"), built_in_banner() + "\n    File: D:\\QF\\GENF\\GENF0001.tab         " + date +
                                         "\r\n    From: Genesis chapter 1\r\nDatabase: The Holy Bible\r\n\r\n\r\n" + table);
}

// A printout that cannot read its document, whether it is gone when F7 is pressed or a read
// fails part way, is said so with the cannot-open-file dialog; the printout gets no end marker,
// so it cannot pass for a whole one.
TEST(PrintFromViewers, APrintoutThatCannotReadItsDocumentSaysSo) {
  std::string body;
  for (int i = 1; i <= 900; ++i) body += "verse " + std::to_string(i) + " of a long chapter\r\n";
  for (const bool gone : {true, false}) {
    ViewersFixture f;
    f.document("GEN00001.txt", "$Title{Genesis 1}\r\n" + body);
    f.machine.keyboard.on_snapshot([&] {
      if (gone) std::filesystem::remove(f.disc.path() / "QF/GEN0/GEN00001.txt");
      // The printout's first reads go through; a later one fails.
      else f.machine.dos.faults = {{platform::DosOp::read, f.machine.dos.calls(platform::DosOp::read) + 3}};
    });
    // The script ends at the dialog's wait, so that the screen is the dialog.
    f.keys("@screen F7");
    EXPECT_THROW(f.view("GEN00001.txt"), platform::RunEnded);
    EXPECT_NE(f.row(9).find(" Cannot open file: \\QF\\GEN0\\GEN00001.txt "), std::string::npos) << gone << f.row(9);
    EXPECT_EQ(f.attr(9, 20), 79);
    const std::string out = f.machine.printer.output("LPT1");
    EXPECT_EQ(out.find("<< End of Text >>"), std::string::npos) << gone;
    if (gone) {
      EXPECT_TRUE(out.empty());
    } else {
      EXPECT_NE(out.find("verse 1 of a long chapter"), std::string::npos);
    }
  }
}

// A table opened from the viewer's F9 menu names the document it was opened from in its
// printout and its copy.
TEST(PrintFromViewers, ATableFromTheFiguresMenuNamesItsDocument) {
  ViewersFixture f;
  f.disc.write("QF/GENT/GENT0001.tab", "$Title{Tribes}\r\nJudah\r\n");
  f.document("GEN00001.txt", "$Log{\r\nThe twelve tribes*GENT0001.tab\r\n}\r\nIn the beginning\r\n");
  f.keys("F9 Enter F7 F8 C:\\TRIBES.TXT Enter Esc Esc Esc");
  EXPECT_EQ(f.view("GEN00001.txt"), ViewResult::closed);
  EXPECT_NE(f.machine.printer.output("LPT1").find("    From: Genesis chapter 1\r\n"), std::string::npos);
  EXPECT_NE(f.home.read("TRIBES.TXT").find("    From: Genesis chapter 1\r\n"), std::string::npos);
}

// On a packed disc a table is shown from a file of its own; F7 and F8 take that file too, not a
// member of the package (which here is empty).
TEST(PrintFromViewers, F7AndF8OnAPackedDiscTakeTheTableShown) {
  ViewersFixture f;
  f.packed(true);
  f.disc.write("QF/GE/GEN.pkg", "");
  const std::string table = "$Title{Days}\r\nday 1  light\r\n";
  f.disc.write("QF/GENF/GENF0001.tab", table);
  f.keys("F7 F8 C:\\DAYS.TXT Enter Esc");
  open_window(f.p(), WindowId::selection_screen);
  show_table(f.p(), f.store().selection_path("GENF0001.tab"), "\\QF\\GEN0\\", f.origin());
  EXPECT_NE(f.machine.printer.output("LPT1").find("day 1  light\r\n\r\n" + std::string(31, ' ') + "<< End of Table >>\f"),
            std::string::npos)
      << f.machine.printer.output("LPT1");
  const std::string copy = f.home.read("DAYS.TXT");
  EXPECT_TRUE(copy.ends_with("\r\n\r\n\r\n" + table)) << copy;
}

}  // namespace
}  // namespace qf
