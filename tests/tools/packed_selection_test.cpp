// A table or text file that a document lists among its selections, on a packed disc: F7 and F8
// in the table viewer read it through the document store, so it must be printed and copied as
// on a plain disc.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shell/headless_runner.h"
#include "tests/support/temp_folder.h"
#include "tools/qfmkdisc/builder.h"

namespace qf {
namespace {

TEST(PackedDisc, SelectionTablesPrintAndCopyAsOnAPlainDisc) {
  test::TempFolder src;
  src.write("disc.txt", "database: db\n");
  src.write("db/database.txt", "code: DB\ntitle: Tables\nkind: text\n");
  src.write("db/contents.txt", "Heading\n    doc: a.txt\n");
  src.write("db/a.txt", "Title: Doc A\nTable: Weights = w.tab\nText: Notes = n.txt\n\nalpha text\n");
  src.write("db/w.tab", "Title: Weights\n\nshekel  11.4 g\ntalent  34 kg\n");
  src.write("db/n.txt", "Title: Notes\n\na note\n");
  std::string printed[2], copied[2];
  for (bool packed : {false, true}) {
    test::TempFolder out, home;
    const auto disc = out.path() / "disc";
    std::string error;
    qfmkdisc::BuildOptions options;
    options.packed = packed;
    ASSERT_EQ(qfmkdisc::build_disc(src.path(), disc, options, error), 0) << error;
    HeadlessSession s(home.path(), {disc});
    // The table and then the text file, each printed and copied to drive C.
    s.run("Enter C Enter Enter F9 Enter F7 F8 C:\\W.TXT Enter Esc Down Enter F7 F8 C:\\N.TXT Enter Esc Esc Esc");
    printed[packed] = s.machine().printer.output("LPT1");
    copied[packed] = home.read("W.TXT") + home.read("N.TXT");
  }
  EXPECT_EQ(printed[1], printed[0]);
  EXPECT_EQ(copied[1], copied[0]);
  EXPECT_NE(printed[0].find("shekel  11.4 g\r\ntalent  34 kg\r\n"), std::string::npos) << printed[0];
  EXPECT_NE(printed[0].find("a note\r\n"), std::string::npos) << printed[0];
  EXPECT_NE(copied[0].find("shekel  11.4 g\r\ntalent  34 kg\r\n"), std::string::npos) << copied[0];
  EXPECT_NE(copied[0].find("a note\r\n"), std::string::npos) << copied[0];
}

}  // namespace
}  // namespace qf
