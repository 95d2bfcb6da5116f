// The document viewer as the user meets it: keys in, 80 x 25 cells and beeps out.
#include "documents/viewer.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>

#include "documents/highlight.h"
#include "documents/word_match.h"
#include "shell/program.h"
#include "tests/documents/viewer_fixture.h"

namespace qf {
namespace {

using test::numbered_lines;
using test::Screen;
using test::ViewerFixture;

const std::string SHORT_DOC = "$Title{Genesis 1}\r\nIn the beginning\r\nGod created\r\n\r\n\r\n";

TEST(Viewer, ShortDocumentShowsItsEnd) {
  ViewerFixture f;
  f.document("GEN00001.txt", SHORT_DOC);
  f.keys("@screen Down PgDn End Up PgUp Home @screen Esc");
  EXPECT_EQ(open_document_view(f.p(), "GEN00001.txt", "Genesis chapter 1", 0, nullptr), ViewResult::closed);
  ASSERT_EQ(f.shots.size(), 2u);
  const Screen& s = f.shots[0];
  const std::string title = " Genesis chapter 1 ";
  EXPECT_EQ(s.text(0), std::string(30, ' ') + title.substr(0, title.size() - 1));
  EXPECT_EQ(s.attr(0, 30), 113);
  EXPECT_EQ(s.attr(0, 29), 31);
  EXPECT_EQ(s.text(1), "In the beginning");
  EXPECT_EQ(s.text(2), "God created");
  EXPECT_EQ(s.text(3), "");
  EXPECT_EQ(s.text(4), std::string(30, ' ') + "<< END OF TEXT >>");
  EXPECT_EQ(s.text(5), "");
  EXPECT_EQ(s.attr(4, 30), 31);
  EXPECT_NE(s.row(24).find("F3 Next, F7 Print, F8 Copy, ESCape to Exit, F1 Help"), std::string::npos);
  EXPECT_EQ(s.attr(24, 0), 79);
  EXPECT_EQ(f.shots[1].rows, s.rows);
  EXPECT_EQ(f.beeps(), 6);
  // The viewer's window is closed: the screen beneath is back.
  EXPECT_FALSE(f.p().ui.window(WindowId::viewer).open);
  EXPECT_EQ(f.row(1).find("In the beginning"), std::string::npos);
}

TEST(Viewer, ReturnsWhatTheUserAskedFor) {
  const std::pair<const char*, ViewResult> cases[] = {
      {"F3", ViewResult::next}, {"Shift-F3", ViewResult::previous}, {"Esc", ViewResult::closed}, {"x F3", ViewResult::next}};
  for (const auto& [keys, result] : cases) {
    ViewerFixture f;
    f.document("GEN00001.txt", SHORT_DOC);
    f.keys(keys);
    EXPECT_EQ(open_document_view(f.p(), "GEN00001.txt", "T", 3, nullptr), result) << keys;
    // For the next document the caller keeps the viewer's window open.
    EXPECT_EQ(f.p().ui.window(WindowId::viewer).open, result != ViewResult::closed) << keys;
  }
}

TEST(Viewer, LongLinesShowTheirFirstEightyCharacters) {
  ViewerFixture f;
  const std::string line = std::string(79, 'a') + "bcdef\tg";
  f.document("GEN00001.txt", "Body\x01\r\n" + line + "\r\n");
  f.keys("@screen Esc");
  open_document_view(f.p(), "GEN00001.txt", "T", 0, nullptr);
  EXPECT_EQ(f.shots[0].row(2), line.substr(0, 80));
  EXPECT_EQ(f.shots[0].text(1), "Body");
}

TEST(Viewer, CannotOpenTheDocument) {
  ViewerFixture f;
  f.keys("@screen x");
  EXPECT_EQ(open_document_view(f.p(), "GEN00009.txt", "T", 0, nullptr), ViewResult::closed);
  const Screen& s = f.shots[0];
  EXPECT_EQ(s.text(9), std::string(19, ' ') + " Cannot open file: \\QF\\GEN0\\GEN00009.txt");
  EXPECT_EQ(s.attr(9, 19), 79);
  EXPECT_EQ(s.text(10), "         " + std::string(" Possible reasons:  CD-ROM drive not properly installed"));
  EXPECT_FALSE(f.p().ui.window(WindowId::viewer).open);
}

TEST(Viewer, PictureWithoutGraphics) {
  ViewerFixture f;
  f.keys("@screen x");
  EXPECT_EQ(open_document_view(f.p(), "GENF0001.scf", "A map", 0, nullptr), ViewResult::figure_refused);
  // Written at the cursor, as plain console output, one line after the other.
  int row = -1;
  for (int r = 0; r < 24; ++r)
    if (f.shots[0].text(r).ends_with(" Your monitor is not capable of displaying this image")) row = r;
  ASSERT_GE(row, 0);
  EXPECT_EQ(f.shots[0].text(row + 1), " Press any key to continue..");
  EXPECT_EQ(f.beeps(), 1);
}

// A document of several hundred kilobytes: every line is shown in order when paging through it,
// and End and Home land on the right lines.
std::string big_document(int lines) {
  std::string s = "$Title{Big}\r\n";
  for (int i = 1; i <= lines; ++i) s += "verse " + std::to_string(i) + " " + std::string(static_cast<std::size_t>(40 + i % 50), 'x') + "\r\n";
  return s;
}
std::string big_line(int i) { return "verse " + std::to_string(i) + " " + std::string(static_cast<std::size_t>(40 + i % 50), 'x'); }

TEST(Viewer, PagesThroughAWholeLargeDocument) {
  for (bool packed : {false, true}) {
    ViewerFixture f;
    f.packed(packed);
    const int lines = 5000;  // about 350 KB
    f.document("BIG00001.txt", big_document(lines));
    std::string keys = "@screen";
    const int pages = lines / 21 + 1;
    for (int i = 0; i < pages; ++i) keys += " PgDn @screen";
    keys += " PgDn Esc";
    f.keys(keys);
    open_document_view(f.p(), "BIG00001.txt", "Big", 0, nullptr);
    ASSERT_EQ(f.shots.size(), static_cast<std::size_t>(pages + 1));
    int expected = 1;
    for (const Screen& s : f.shots) {
      const std::string top = s.text(1);
      if (top.empty()) break;
      // The last page stops with the end of the text on the bottom row.
      ASSERT_EQ(top, big_line(std::min(expected, lines - 20)).substr(0, 80)) << "packed " << packed;
      expected += 21;
    }
    EXPECT_EQ(f.beeps(), 2) << "packed " << packed;
  }
}

TEST(Viewer, EndAndHomeOnALargeDocument) {
  ViewerFixture f;
  const int lines = 6000;
  f.document("BIG00001.txt", big_document(lines) + "  \r\n\r\n");
  f.keys("End @screen Up Up @screen Home @screen PgUp End End @screen Esc");
  open_document_view(f.p(), "BIG00001.txt", "Big", 0, nullptr);
  ASSERT_EQ(f.shots.size(), 4u);
  const Screen& end = f.shots[0];
  for (int r = 1; r <= 21; ++r) EXPECT_EQ(end.text(r), big_line(lines - 21 + r).substr(0, 80)) << r;
  EXPECT_EQ(end.text(22), "");
  EXPECT_EQ(end.text(23), std::string(30, ' ') + "<< END OF TEXT >>");
  EXPECT_EQ(f.shots[1].text(1), big_line(lines - 22).substr(0, 80));
  EXPECT_EQ(f.shots[2].text(1), big_line(1).substr(0, 80));
  EXPECT_EQ(f.shots[3].rows, end.rows);
  EXPECT_EQ(f.beeps(), 2);
}

TEST(Viewer, ScrollingBackThroughTheWindowsSlides) {
  ViewerFixture f;
  const int lines = 3000;
  f.document("BIG00001.txt", big_document(lines));
  std::string keys = "End";
  // From the last page (top line 2980) 142 pages lead back to line 1; one more beeps.
  for (int i = 0; i < 143; ++i) keys += " PgUp";
  keys += " @screen Esc";
  f.keys(keys);
  open_document_view(f.p(), "BIG00001.txt", "Big", 0, nullptr);
  ASSERT_EQ(f.shots.size(), 1u);
  EXPECT_EQ(f.shots[0].text(1), big_line(1).substr(0, 80));
  EXPECT_EQ(f.beeps(), 1);
}

TEST(Viewer, HighlightsTheHandedOnTerm) {
  ViewerFixture f;
  f.document("GEN00001.txt", "The Cat sat.\r\ncatcat dog, cat's bobcat cat-like\r\nx cat- cat-\r\n");
  TermList terms;
  terms.count = 1;
  terms.terms[0] = "CAT";
  f.keys("@screen Esc");
  open_document_view(f.p(), "GEN00001.txt", "T", 1, &terms);
  const Screen& s = f.shots[0];
  EXPECT_EQ(s.marked(1, 79).substr(0, 12), "....Cat.....");
  EXPECT_EQ(s.marked(2, 79), std::string(80, '.'));
  EXPECT_EQ(s.marked(3, 79).substr(0, 12), "..cat..cat..");
  EXPECT_NE(s.row(24).find("F3 Next, F7 Print, F8 Copy, F10 Search (shift=rev), ESCape Exits, F1 Help"), std::string::npos);
}

TEST(Viewer, HighlightsSearchGroups) {
  ViewerFixture f;
  f.document("GEN00001.txt",
             "In the beginning God created\r\n"
             "the heaven and the earth. And the\r\n"
             "earth was without form\r\n"
             "and the\r\n"
             " earth women woman womb\r\n");
  TermList terms;  // a search's list: its groups are marked
  terms.has_groups = true;
  HighlightGroups& g = terms.groups;
  g.count = 3;
  g.groups[0].term_count = 2;
  g.groups[0].terms[0] = "the";
  g.groups[0].terms[1] = "earth";
  g.groups[1].term_count = 1;
  g.groups[1].terms[0] = "wom?n";
  g.groups[2].term_count = 2;
  g.groups[2].bracket = 1;
  g.groups[2].terms[0] = "god";
  g.groups[2].terms[1] = "form";
  f.keys("@screen Esc");
  open_document_view(f.p(), "GEN00001.txt", "T", 3, &terms);
  const Screen& s = f.shots[0];
  EXPECT_EQ(s.text(1), "In the beginning God created");
  EXPECT_EQ(s.marked(1, 79).substr(0, 28), ".................God........");
  EXPECT_EQ(s.marked(2, 79).substr(0, 34), "...............the earth......the.");
  EXPECT_EQ(s.marked(3, 79).substr(0, 22), "earth.............form");
  // A continuation line that begins with a blank does not continue the phrase.
  EXPECT_EQ(s.marked(4, 79).substr(0, 7), ".......");
  EXPECT_EQ(s.marked(5, 79).substr(0, 23), ".......women.woman.....");
}

TEST(Viewer, SearchKeysMoveFromHitToHit) {
  std::string doc;
  for (int i = 1; i <= 60; ++i) doc += (i == 10 || i == 40 ? "a cat here " : "nothing ") + std::to_string(i) + "\r\n";
  TermList terms;
  terms.count = 1;
  terms.terms[0] = "cat";
  {
    ViewerFixture f;
    f.document("GEN00001.txt", doc);
    // Line 10 is on screen already: F10 scrolls on until line 40 is on the bottom row; then to
    // the end, where it beeps; Shift-F10 goes back to line 10, beeps at the top, and the second
    // Shift-F10 at the top asks for the previous document.
    f.keys("F10 @screen F10 @screen Shift-F10 @screen Shift-F10 Shift-F10");
    EXPECT_EQ(open_document_view(f.p(), "GEN00001.txt", "T", 1, &terms), ViewResult::previous);
    ASSERT_EQ(f.shots.size(), 3u);
    EXPECT_EQ(f.shots[0].text(23), "a cat here 40");
    EXPECT_EQ(f.shots[0].text(1), "nothing 18");
    EXPECT_EQ(f.shots[0].marked(23, 79).substr(0, 6), "..cat.");
    EXPECT_EQ(f.shots[1].text(23), std::string(30, ' ') + "<< END OF TEXT >>");
    EXPECT_EQ(f.shots[2].text(1), "a cat here 10");
    EXPECT_EQ(f.beeps(), 2);
  }
  {
    ViewerFixture f;
    f.document("GEN00001.txt", doc);
    f.keys("F10 F10 F10");
    EXPECT_EQ(open_document_view(f.p(), "GEN00001.txt", "T", 1, &terms), ViewResult::next);
    EXPECT_EQ(f.beeps(), 1);
  }
  {
    ViewerFixture f;
    f.document("GEN00001.txt", doc);
    f.keys("F10 Right Shift-F10 Left Esc");
    EXPECT_EQ(open_document_view(f.p(), "GEN00001.txt", "T", 0, nullptr), ViewResult::closed);
    EXPECT_EQ(f.beeps(), 4);
  }
}

TEST(Viewer, SearchKeysStopAtEveryKindOfHit) {
  // Hits of each kind of group, in any case, far apart: a word, a phrase that runs on to the
  // next line, a pattern, a proximity word. Lines that only begin a word or hold part of the
  // phrase are passed.
  std::string doc;
  for (int i = 1; i <= 120; ++i) {
    std::string line = "filler " + std::to_string(i);
    if (i == 30) line = "A CAT " + line;
    if (i == 40) line = "concatenate the " + line;
    if (i == 50) line += " and THE";
    if (i == 51) line = "Earth " + line;
    if (i == 60) line += " the heaven";
    if (i == 70) line = "Wise WOMEN " + line;
    if (i == 90) line += " without form";
    doc += line + "\r\n";
  }
  TermList terms;
  terms.has_groups = true;
  HighlightGroups& g = terms.groups;
  g.count = 4;
  g.groups[0].term_count = 1;
  g.groups[0].terms[0] = "cat";
  g.groups[1].term_count = 2;
  g.groups[1].terms[0] = "the";
  g.groups[1].terms[1] = "earth";
  g.groups[2].term_count = 1;
  g.groups[2].terms[0] = "wom?n";
  g.groups[3].term_count = 2;
  g.groups[3].bracket = 1;
  g.groups[3].terms[0] = "god";
  g.groups[3].terms[1] = "form";
  ViewerFixture f;
  f.document("GEN00001.txt", doc);
  f.keys("F10 @screen F10 @screen F10 @screen F10 @screen F10 @screen Shift-F10 @screen Shift-F10 @screen Esc");
  open_document_view(f.p(), "GEN00001.txt", "T", 4, &terms);
  ASSERT_EQ(f.shots.size(), 7u);
  EXPECT_EQ(f.shots[0].text(23), "A CAT filler 30");
  EXPECT_EQ(f.shots[1].text(23), "filler 50 and THE");
  EXPECT_EQ(f.shots[1].marked(23, 79).substr(0, 17), "..............THE");
  EXPECT_EQ(f.shots[2].text(23), "Wise WOMEN filler 70");
  EXPECT_EQ(f.shots[3].text(23), "filler 90 without form");
  EXPECT_EQ(f.shots[4].text(23), std::string(30, ' ') + "<< END OF TEXT >>");
  // Back: the top row stops at each hit line.
  EXPECT_EQ(f.shots[5].text(1), "filler 90 without form");
  EXPECT_EQ(f.shots[6].text(1), "Wise WOMEN filler 70");
  EXPECT_EQ(f.beeps(), 1);
}

TEST(Viewer, SearchKeysFindEveryHitOfALongDocument) {
  // 4000 lines in stretches with many hits and with none, some lines longer than a row (a hit
  // beyond column 80 is no hit), words that only contain the term, the term in any case.
  std::minstd_rand rng(7);
  std::vector<std::string> lines;
  std::vector<int> hits;
  const char* const words[] = {"dog", "concat", "cats", "scatter", "bobcat", "x"};
  for (int i = 0; i < 4000; ++i) {
    std::string line = "L" + std::to_string(i);
    const bool quiet = (i / 500) % 2 == 1;  // a stretch of 500 lines without a hit
    const int n = static_cast<int>(rng() % 12);
    for (int k = 0; k < n; ++k) {
      line += ' ';
      line += rng() % 9 == 0 && !quiet ? (rng() % 2 ? "CAT" : "cat") : words[rng() % std::size(words)];
    }
    if (rng() % 13 == 0) line += std::string(80, '-') + " cat";  // past the row
    lines.push_back(line);
    const std::string row = lower_cased(std::string_view(line).substr(0, 80));
    if (find_whole_word("cat", row)) hits.push_back(i);
  }
  std::string doc;
  for (const std::string& l : lines) doc += l + "\r\n";
  ASSERT_GT(hits.size(), 100u);
  TermList terms;
  terms.count = 1;
  terms.terms[0] = "cat";
  ViewerFixture f;
  f.document("GEN00001.txt", doc);
  // Forward from the first page: each F10 brings the next hit below the bottom row to it.
  std::vector<int> forward;
  for (const int h : hits)
    if (h > 22) forward.push_back(h);
  // Back from the last page (after End, the last hit on it is on the top row's side): each
  // Shift-F10 brings the previous hit above the top row to it.
  const int last_top = static_cast<int>(lines.size()) - 21;
  std::vector<int> backward;
  for (auto it = hits.rbegin(); it != hits.rend(); ++it)
    if (*it < last_top) backward.push_back(*it);
  std::string keys;
  for (std::size_t i = 0; i < forward.size(); ++i) keys += "F10 @screen ";
  keys += "End ";
  for (std::size_t i = 0; i < backward.size(); ++i) keys += "Shift-F10 @screen ";
  keys += "Esc";
  f.keys(keys);
  open_document_view(f.p(), "GEN00001.txt", "T", 1, &terms);
  ASSERT_EQ(f.shots.size(), forward.size() + backward.size());
  for (std::size_t i = 0; i < forward.size(); ++i)
    ASSERT_EQ(f.shots[i].text(23), lines[static_cast<std::size_t>(forward[i])].substr(0, 80)) << "F10 " << i;
  for (std::size_t i = 0; i < backward.size(); ++i)
    ASSERT_EQ(f.shots[forward.size() + i].text(1), lines[static_cast<std::size_t>(backward[i])].substr(0, 80))
        << "Shift-F10 " << i;
  EXPECT_EQ(f.beeps(), 0);
}

TEST(Viewer, PlainAndPackedDiscsShowTheSameScreens) {
  std::vector<Screen> seen[2];
  for (bool packed : {false, true}) {
    ViewerFixture f;
    f.packed(packed);
    f.document("GEN00001.txt", big_document(900) + "\r\n");
    f.keys("@screen PgDn @screen End @screen Up @screen Home @screen Esc");
    open_document_view(f.p(), "GEN00001.txt", "Genesis", 0, nullptr);
    seen[packed ? 1 : 0] = f.shots;
  }
  ASSERT_EQ(seen[0].size(), 5u);
  ASSERT_EQ(seen[1].size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(seen[0][i].rows, seen[1][i].rows) << i;
    EXPECT_EQ(seen[0][i].attrs, seen[1][i].attrs) << i;
  }
}

TEST(Viewer, DocumentWithoutBody) {
  for (const char* doc : {"$Title{Only a header}\r\n", "", "\r\n\r\n  \r\n"}) {
    ViewerFixture f;
    f.document("GEN00001.txt", doc);
    f.keys("@screen Up Down PgUp PgDn Home End Esc");
    EXPECT_EQ(open_document_view(f.p(), "GEN00001.txt", "T", 0, nullptr), ViewResult::closed) << doc;
    EXPECT_EQ(f.beeps(), 6) << doc;
    bool end_shown = false;
    for (int r = 1; r < 4; ++r) end_shown = end_shown || f.shots[0].text(r).ends_with("<< END OF TEXT >>");
    EXPECT_TRUE(end_shown) << doc;
  }
}

TEST(Viewer, LinesTooLongForTheWindowStillShowInFull) {
  // 100 lines of 1500 characters: a page of them is more than the window's eleven blocks.
  for (bool packed : {false, true}) {
    ViewerFixture f;
    f.packed(packed);
    std::string doc;
    for (int i = 0; i < 100; ++i) doc += "L" + std::to_string(i) + " " + std::string(1500, 'x') + "\r\n";
    f.document("GEN00001.txt", doc);
    f.keys("@screen PgDn @screen PgDn PgDn PgDn PgDn PgDn @screen Home End @screen Up @screen PgUp PgUp PgUp PgUp @screen Esc");
    open_document_view(f.p(), "GEN00001.txt", "T", 0, nullptr);
    ASSERT_EQ(f.shots.size(), 6u);
    auto first_word = [](const Screen& s, int r) { return s.text(r).substr(0, s.text(r).find(' ')); };
    EXPECT_EQ(first_word(f.shots[0], 1), "L0");
    EXPECT_EQ(first_word(f.shots[0], 23), "L22");
    EXPECT_EQ(first_word(f.shots[1], 1), "L21");
    EXPECT_EQ(first_word(f.shots[2], 1), "L79");
    EXPECT_EQ(f.shots[2].text(23), std::string(30, ' ') + "<< END OF TEXT >>");
    EXPECT_EQ(f.shots[3].rows, f.shots[2].rows);
    EXPECT_EQ(first_word(f.shots[4], 1), "L78");
    EXPECT_EQ(first_word(f.shots[5], 1), "L0");
    // Two PgDn at the end.
    EXPECT_EQ(f.beeps(), 2);
  }
}

}  // namespace
}  // namespace qf
