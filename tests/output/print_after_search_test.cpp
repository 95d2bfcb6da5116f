// F7 on a document reached through a search typed on the search screen: the printout's head lists
// the query lines the user typed, as the user left them on the screen.
#include <gtest/gtest.h>

#include <string>

#include "shell/headless_runner.h"
#include "tests/support/temp_folder.h"
#include "tools/qfmkdisc/builder.h"

namespace qf {
namespace {

struct SearchedDisc {
  test::TempFolder source, out, home;
  SearchedDisc() {
    source.write("disc.txt", "database: db\n");
    source.write("db/database.txt", "code: DB\ntitle: Test base\nkind: text\nprefix: TB\n");
    source.write("db/contents.txt", "All\n    doc: d/a.txt\n    doc: d/b.txt\n");
    source.write("db/d/a.txt", "Title: Cats\n\nThe cat sat.\n");
    source.write("db/d/b.txt", "Title: Dogs\n\nThe dog ran.\n");
    std::string error;
    EXPECT_EQ(qfmkdisc::build_disc(source.path(), out.path() / "cd", {}, error), 0) << error;
  }
  // The query lines at the head of the printout of the keys' run.
  std::string criteria(std::string_view keys) {
    HeadlessSession s(home.path(), {out.path() / "cd"});
    s.run(keys);
    const std::string printed = s.machine().printer.output("LPT1");
    const std::size_t from = printed.find("Searched:");
    const std::size_t to = printed.find("\r\n\r\n\r\n", from);
    if (from == std::string::npos || to == std::string::npos) return printed;
    return printed.substr(from, to + 6 - from);
  }
};

TEST(PrintAfterSearch, OnlyTheLinesThatHoldWordsArePrinted) {
  SearchedDisc disc;
  // Enter accepts the welcome screen and opens the search screen. Enter after the word opens the
  // next line's operator; that line stays empty.
  EXPECT_EQ(disc.criteria("Enter Enter cat Enter F10 F7"), "Searched: cat\r\n\r\n\r\n");
  EXPECT_EQ(disc.criteria("Enter Enter cat Enter Space Enter dog Enter F10 Enter F7"),
            "Searched: cat\r\n    OR  : dog\r\n\r\n\r\n");
  // A line emptied with Backspace is left out too; the lines after it stay.
  EXPECT_EQ(disc.criteria("Enter Enter cat Enter Space Enter sat Enter Space Enter dog Enter "
                          "Up Up Right Backspace Backspace Backspace F10 Enter F7"),
            "Searched: cat\r\n    OR  : dog\r\n\r\n\r\n");
}

}  // namespace
}  // namespace qf
