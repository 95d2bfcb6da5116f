// The hits of a search as the reader meets them: a query typed on the search screen of a disc made
// by the disc builder, its titles, and the document opened from them with the hits marked.
#include <gtest/gtest.h>

#include <string>

#include "shell/headless_runner.h"
#include "tests/support/temp_folder.h"
#include "tools/qfmkdisc/builder.h"

namespace qf {
namespace {

constexpr int HIT = 79;

struct HitsDisc {
  test::TempFolder source, out, home;
  HitsDisc() {
    source.write("disc.txt", "database: db\n");
    source.write("db/database.txt", "code: DB\ntitle: Test base\nkind: text\nprefix: TB\n");
    source.write("db/contents.txt", "All\n    doc: d/a.txt\n");
    source.write("db/d/a.txt",
                 "Title: Animals\n\n"
                 "A black dog is here.\n"
                 "Then a black cat is\n"
                 "here too, and the black\n"
                 "hen is last.\n");
    std::string error;
    EXPECT_EQ(qfmkdisc::build_disc(source.path(), out.path() / "cd", {}, error), 0) << error;
  }
};

// The cells of row r that carry the hit attribute, others as '.'.
std::string marked(const HeadlessSession& s, int r) {
  std::string t = s.row_text(r);
  for (int c = 0; c < 80; ++c)
    if (s.attr(r, c) != HIT) t[static_cast<std::size_t>(c)] = '.';
  return t.substr(0, 24);
}

TEST(SearchHits, AOneLetterWordInAPhraseMarksWhateverWordStandsInItsPlace) {
  HitsDisc disc;
  // Enter accepts the welcome screen and opens the search screen; the one document found opens
  // at once.
  HeadlessSession s(disc.home.path(), {disc.out.path() / "cd"});
  s.run("Enter Enter black Space x Space is Enter F10");
  EXPECT_EQ(s.row_text(1).substr(0, 20), "A black dog is here.");
  EXPECT_EQ(marked(s, 1), "..black dog is..........");
  EXPECT_EQ(marked(s, 2), ".......black cat is.....");
  // The place holder also carries a phrase on to the next line.
  EXPECT_EQ(marked(s, 3), "..................black.");
  EXPECT_EQ(marked(s, 4), "hen is..................");
}

TEST(SearchHits, AOneLetterPlaceHolderInAProximityLineMarksNothing) {
  HitsDisc disc;
  HeadlessSession s(disc.home.path(), {disc.out.path() / "cd"});
  s.run("Enter Enter black Space [2] Space a Space cat Enter F10");
  EXPECT_EQ(s.row_text(2).substr(0, 19), "Then a black cat is");
  EXPECT_EQ(marked(s, 1), "..black.................");  // not the "A" before it
  EXPECT_EQ(marked(s, 2), ".......black.cat........");
}

}  // namespace
}  // namespace qf
