// The disc drives are what a CD-ROM drive is: read, never written.
#include <gtest/gtest.h>

#include <string>

#include "shell/headless_runner.h"
#include "tests/support/temp_folder.h"
#include "tools/qfmkdisc/builder.h"

namespace qf {
namespace {

TEST(DiscDrive, ACopyAimedAtTheDiscIsRefusedAndTheDiscStaysWhole) {
  test::TempFolder src, out, home;
  src.write("disc.txt", "database: db\n");
  src.write("db/database.txt", "code: DB\ntitle: Only one\nkind: text\n");
  src.write("db/contents.txt", "Heading\n    doc: a.txt\n");
  src.write("db/a.txt", "Title: Doc A\n\nalpha text\n");
  const auto disc = out.path() / "disc";
  std::string error;
  ASSERT_EQ(qfmkdisc::build_disc(src.path(), disc, {}, error), 0) << error;
  const std::string catalogue = out.read("disc/MENUTEXT.DAT");

  // F8 in the viewer, to an existing disc file and to a new one; then a copy to drive C.
  HeadlessSession s(home.path(), {disc});
  s.run("Enter C Enter Enter F8 D:\\MENUTEXT.DAT Enter @screen x "
        "Backspace Backspace Backspace Backspace Backspace Backspace Backspace Backspace Backspace Backspace "
        "Backspace Backspace Backspace Backspace NEW.TXT Enter @screen x Esc F8 C:\\A.TXT Enter Esc");
  ASSERT_EQ(s.snapshots().size(), 2u);
  for (const std::string& screen : s.snapshots())
    EXPECT_NE(screen.find("Cannot open output file -- any key to resume"), std::string::npos) << screen;
  EXPECT_EQ(out.read("disc/MENUTEXT.DAT"), catalogue);
  EXPECT_FALSE(std::filesystem::exists(disc / "NEW.TXT"));
  EXPECT_NE(home.read("A.TXT").find("alpha text"), std::string::npos);
  // The disc is still read as before.
  HeadlessSession again(home.path(), {disc});
  again.run("Enter C Enter Enter @screen");
  ASSERT_EQ(again.snapshots().size(), 1u);
  EXPECT_NE(again.snapshots()[0].find("alpha text"), std::string::npos);
}

}  // namespace
}  // namespace qf
