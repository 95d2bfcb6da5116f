// Documents that only a search finds ("documents: FOLDER"): found, listed and read on the disc
// the builder makes, in the plain and in the packed layout.
#include <gtest/gtest.h>

#include <string>

#include "shell/headless_runner.h"
#include "tests/support/temp_folder.h"
#include "tools/qfmkdisc/builder.h"

namespace {

TEST(SearchOnlyDocuments, AreOnTheDiscAndOpenFromTheTitles) {
  for (const bool packed : {false, true}) {
    qf::test::TempFolder source, out, home;
    source.write("disc.txt", "database: db\n");
    source.write("db/database.txt", "code: DB\ntitle: Letters\nkind: text\nprefix: LE\ndocuments: letters\n");
    source.write("db/contents.txt", "All\n    doc: a.txt\n");
    source.write("db/a.txt", "Title: Listed\n\nThe owl flew.\n");
    source.write("db/letters/b.txt", "Title: A letter\n\nThe owl sat.\n");
    std::string error;
    qfmkdisc::BuildOptions options;
    options.packed = packed;
    ASSERT_EQ(qfmkdisc::build_disc(source.path(), out.path() / "cd", options, error), 0) << error;
    qf::HeadlessSession s(home.path(), {out.path() / "cd"});
    // Enter accepts the welcome screen and opens the search screen; the second title is the
    // letter, which only the search finds.
    s.run("Enter Enter owl Enter F10 Down Enter");
    EXPECT_NE(s.row_text(0).find(" A letter "), std::string::npos) << packed;
    EXPECT_EQ(s.row_text(1).substr(0, 12), "The owl sat.") << packed << "\n" << s.screen_text();
  }
}

}  // namespace
