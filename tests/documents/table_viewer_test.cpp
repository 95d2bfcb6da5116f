// Tables and text selections: the title rows, both scroll directions, and where the file is
// looked for.
#include "documents/table_viewer.h"

#include <gtest/gtest.h>

#include "documents/selections.h"
#include "documents/viewer.h"
#include "shell/program.h"
#include "tests/documents/viewer_fixture.h"

namespace qf {
namespace {

using test::Screen;
using test::ViewerFixture;

// A table whose line i is "row i |" padded with dots to `width` characters (line 3 is the
// widest).
std::string table(const std::string& title, int lines, int width) {
  std::string s = "$Title{" + title + "}\r\n";
  for (int i = 1; i <= lines; ++i) {
    std::string line = "row " + std::to_string(i) + " |";
    const int w = i == 3 ? width : std::min(width, 60);
    while (static_cast<int>(line.size()) < w) line += static_cast<char>('a' + line.size() % 26);
    s += line + "\r\n";
  }
  return s;
}

std::string line_of(const std::string& t, int i) {
  std::size_t at = 0;
  for (int k = 0; k <= i; ++k) at = t.find("\r\n", at) + 2;
  return t.substr(at, t.find("\r\n", at) - at);
}

struct TableFixture : ViewerFixture {
  void show(const std::string& name, std::string_view keys, const std::string& directory = "\\QF\\GEN0\\") {
    this->keys(keys);
    show_table(p(), store().selection_path(name), directory, {"The Bible", "Genesis 1"});
  }
};

TEST(TableViewer, ShiftsBothWaysAndStopsAtTheWidestLine) {
  TableFixture f;
  const std::string t = table("Tribes of Israel", 30, 130);
  f.disc.write("QF/GENT/GENT0001.tab", t);
  f.show("GENT0001.tab", "@screen Right @screen Tab Tab Tab Tab Tab Tab Tab @screen Shift-Tab Left @screen Esc");
  ASSERT_EQ(f.shots.size(), 4u);
  const Screen& s = f.shots[0];
  EXPECT_EQ(s.text(0), std::string(32, ' ') + "Tribes of Israel");
  EXPECT_EQ(s.attr(0, 0), 113);
  EXPECT_EQ(s.attr(1, 0), 31);
  EXPECT_EQ(s.text(1), line_of(t, 0));
  EXPECT_EQ(s.text(3), line_of(t, 2).substr(0, 80));
  EXPECT_NE(s.row(24).find("Arrow Keys, Tab, Shift Tab, move thru table, F7 Print, F8 Copy, ESCape to text"),
            std::string::npos);
  EXPECT_EQ(f.shots[1].text(3), line_of(t, 2).substr(1, 80));
  // The widest line has 130 characters: its end stops at column 79.
  EXPECT_EQ(f.shots[2].row(3), line_of(t, 2).substr(50, 80));
  // A line shorter than the shift shows its end, or nothing.
  EXPECT_EQ(f.shots[2].text(1), line_of(t, 0).substr(50));
  EXPECT_EQ(f.shots[3].row(3), line_of(t, 2).substr(39, 80));
  EXPECT_EQ(f.beeps(), 0);
}

TEST(TableViewer, NarrowTableDoesNotShift) {
  TableFixture f;
  f.disc.write("QF/GENT/GENT0001.tab", table("T", 5, 60));
  f.show("GENT0001.tab", "@screen Right Tab @screen Down Up End Home Esc");
  EXPECT_EQ(f.shots[0].rows, f.shots[1].rows);
  // Nothing below the last line, nothing above the first: every move beeps.
  EXPECT_EQ(f.beeps(), 4);
}

TEST(TableViewer, ScrollsDownAndUp) {
  TableFixture f;
  const std::string t = table("T", 100, 70);
  f.disc.write("QF/GENT/GENT0001.tab", t);
  f.show("GENT0001.tab", "Down @screen PgDn @screen End @screen Down Home @screen PgUp Esc");
  EXPECT_EQ(f.shots[0].text(1), line_of(t, 1));
  EXPECT_EQ(f.shots[1].text(1), line_of(t, 22));
  // The last line on the bottom row: the text's closing empty line.
  EXPECT_EQ(f.shots[2].text(23), "");
  EXPECT_EQ(f.shots[2].text(22), line_of(t, 99));
  EXPECT_EQ(f.shots[3].text(1), line_of(t, 0));
  EXPECT_EQ(f.beeps(), 2);
}

TEST(TableViewer, FoundInTheDocumentsDirectory) {
  TableFixture f;
  f.disc.write("QF/GEN0/T1.tab", table("Short", 3, 40));
  f.show("T1.tab", "@screen Esc", "\\QF\\GEN0\\");
  const std::string short_table = table("Short", 3, 40);
  EXPECT_EQ(f.shots[0].text(1), line_of(short_table, 0));

  TableFixture missing;
  missing.show("T2.tab", "@screen x", "\\QF\\GEN0\\");
  EXPECT_NE(missing.shots[0].row(9).find(" Cannot open file: D:\\QF\\GEN0\\T2.tab "), std::string::npos);
}

TEST(TableViewer, LongTitlesTakeSeveralRows) {
  TableFixture f;
  std::string title;
  for (int i = 0; i < 15; ++i) title += "word" + std::to_string(i % 10) + "ab ";
  title += "end";  // 123 characters
  const std::string t = table(title, 5, 50);
  f.disc.write("QF/GENT/GENT0001.tab", t);
  f.show("GENT0001.tab", "@screen Esc");
  const Screen& s = f.shots[0];
  EXPECT_EQ(s.text(0), title.substr(0, title.rfind(' ', 80)));
  EXPECT_EQ(s.text(1), title.substr(title.rfind(' ', 80) + 1));
  EXPECT_EQ(s.attr(1, 0), 113);
  EXPECT_EQ(s.text(2), line_of(t, 0));
  EXPECT_EQ(s.attr(2, 0), 31);
  EXPECT_EQ(lay_out_table_title(title).lines.size(), 2u);
}

TEST(TableViewer, TextSelectionShowsTheOtherStatusLine) {
  TableFixture f;
  const std::string t = table("Notes", 5, 100);
  f.disc.write("QF/GENN/GENN0001.txt", t);
  f.show("GENN0001.txt", "Tab @screen Esc");
  EXPECT_NE(f.shots[0].row(24).find("F7 Print, F8 Copy, ESCape Exits, F1 Help"), std::string::npos);
  EXPECT_EQ(f.shots[0].text(3), line_of(t, 2).substr(10, 80));
}

TEST(TableViewer, LargeTablesPageThroughEveryLine) {
  TableFixture f;
  const int lines = 1500;  // about 90 KB: the window slides many times
  const std::string t = table("Big", lines, 60);
  f.disc.write("QF/GENT/GENT0001.tab", t);
  std::string keys = "@screen";
  const int pages = (lines + 1 - 23) / 21 + 1;
  for (int i = 0; i < pages; ++i) keys += " PgDn @screen";
  keys += " Home @screen End @screen Esc";
  f.show("GENT0001.tab", keys);
  ASSERT_EQ(f.shots.size(), static_cast<std::size_t>(pages + 3));
  for (int i = 0; i < pages; ++i) {
    // 23 rows below the title; each PgDn moves 21 lines, the last one up to the closing line.
    const int top = std::min(i * 21, lines + 1 - 23);
    ASSERT_EQ(f.shots[static_cast<std::size_t>(i)].text(1), line_of(t, top)) << i;
  }
  EXPECT_EQ(f.shots[static_cast<std::size_t>(pages + 1)].text(1), line_of(t, 0));
  const Screen& end = f.shots[static_cast<std::size_t>(pages + 2)];
  EXPECT_EQ(end.text(23), "");
  EXPECT_EQ(end.text(22), line_of(t, lines - 1));
  EXPECT_EQ(end.text(1), line_of(t, lines - 22));
}

TEST(TableViewer, RowsLongerThanItsWindow) {
  TableFixture f;
  std::string t = "$Title{Long rows}\r\n";
  for (int i = 0; i < 50; ++i) t += "R" + std::to_string(i) + " " + std::string(1800, 'x') + "|\r\n";
  f.disc.write("QF/GENT/GENT0001.tab", t);
  std::string keys = "@screen End @screen Home @screen";
  for (int i = 0; i < 200; ++i) keys += " Tab";
  keys += " @screen Esc";
  f.show("GENT0001.tab", keys);
  ASSERT_EQ(f.shots.size(), 4u);
  EXPECT_EQ(f.shots[0].text(23).substr(0, 4), "R22 ");
  EXPECT_EQ(f.shots[1].text(22).substr(0, 4), "R49 ");
  EXPECT_EQ(f.shots[2].rows, f.shots[0].rows);
  // Shifted to the end of the widest rows (R10 on), their closing bar in column 79.
  EXPECT_EQ(f.shots[3].row(11)[79], '|');
  EXPECT_EQ(f.shots[3].row(1)[78], '|');
}

TEST(Selections, MenuOpensTablesFromTheViewer) {
  ViewerFixture f;
  const std::string t = table("Tribes", 5, 90);
  f.disc.write("QF/GENT/GENT0001.tab", t);
  f.document("GEN00001.txt",
             "$Log{\r\nThe twelve tribes*GENT0001.tab\r\nA map*GENM0001.scf, 01020304.aud\r\n}\r\nIn the beginning\r\n");
  f.keys("F9 @screen Enter @screen Esc @screen Esc Esc");
  EXPECT_EQ(open_document_view(f.p(), "GEN00001.txt", "Genesis 1", 0, nullptr), ViewResult::closed);
  ASSERT_EQ(f.shots.size(), 3u);
  const Screen& menu = f.shots[0];
  // Two items, the longest of 17 characters: window rows 1 to 4, columns 60 to 79.
  EXPECT_EQ(menu.row(2).substr(61, 18), "The twelve tribes ");
  EXPECT_EQ(menu.row(3).substr(61, 5), "A map");
  EXPECT_EQ(menu.attr(2, 61), 113);
  EXPECT_EQ(menu.attr(3, 61), 31);
  EXPECT_NE(menu.row(24).find("ESCape to release menu or use arrows to select another."), std::string::npos);
  EXPECT_NE(f.shots[0].row(24).find("ESC"), std::string::npos);
  EXPECT_EQ(f.shots[1].text(0), std::string(37, ' ') + "Tribes");
  EXPECT_EQ(f.shots[1].text(1), line_of(t, 0));
  // Back from the table: the menu is as it was.
  EXPECT_EQ(f.shots[2].rows, menu.rows);
}

TEST(Selections, NoSelections) {
  ViewerFixture f;
  f.document("GEN00001.txt", "In the beginning\r\n");
  f.keys("F9 @screen x Enter Esc @screen Esc");
  open_document_view(f.p(), "GEN00001.txt", "Genesis 1", 0, nullptr);
  const Screen& s = f.shots[0];
  EXPECT_EQ(s.row(2).substr(61, 18), "No Selections for ");
  EXPECT_EQ(s.row(3).substr(61, 18), "  this document.  ");
  EXPECT_EQ(s.row(4).substr(61, 18), "ESCape to continue");
  EXPECT_EQ(s.attr(3, 61), 113);
  EXPECT_NE(s.row(24).find("ESCape to continue"), std::string::npos);
  EXPECT_EQ(f.beeps(), 2);
  // Back in the viewer with its own status line.
  EXPECT_EQ(f.shots[1].text(1), "In the beginning");
  EXPECT_NE(f.shots[1].row(24).find("F3 Next, F7 Print, F8 Copy, ESCape to Exit, F1 Help"), std::string::npos);
}

TEST(Selections, LongListsScroll) {
  ViewerFixture f;
  std::string log = "$Log{\r\n";
  for (int i = 1; i <= 20; ++i) log += "Figure " + std::to_string(i) + "*F" + std::to_string(i) + ".scf\r\n";
  f.document("GEN00001.txt", log + "}\r\nText\r\n");
  f.keys("F9 End @screen Home @screen PgDn @screen Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up @screen Esc Esc");
  open_document_view(f.p(), "GEN00001.txt", "Genesis 1", 0, nullptr);
  ASSERT_EQ(f.shots.size(), 4u);
  // Fifteen rows at column 61: End shows items 6-20 with the last highlighted.
  auto item = [&](std::size_t shot, int row) { return f.shots[shot].row(row).substr(61, 9); };
  EXPECT_EQ(item(0, 2), "Figure 6 ");
  EXPECT_EQ(item(0, 16), "Figure 20");
  EXPECT_EQ(f.shots[0].attr(16, 61), 113);
  EXPECT_EQ(item(1, 2), "Figure 1 ");
  // PgDn by fourteen items, not beyond the last page.
  EXPECT_EQ(item(2, 2), "Figure 6 ");
  // Up at the top edge scrolls by one item; at the first item it beeps.
  EXPECT_EQ(item(3, 2), "Figure 1 ");
  EXPECT_EQ(f.beeps(), 10);
}

}  // namespace
}  // namespace qf
