// Reading on discs made by the disc builder, in the plain and in the packed layout, through the
// whole program: the same keys must give the same screens on both.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shell/headless_runner.h"
#include "shell/main_bar.h"
#include "shell/program.h"
#include "tests/support/temp_folder.h"
#include "tools/qfmkdisc/builder.h"

namespace qf {
namespace {

std::string verses(const std::string& book, int chapter, int count) {
  std::string s;
  for (int v = 1; v <= count; ++v)
    s += std::to_string(chapter) + ":" + std::to_string(v) + " " + book + " verse text, and the words of verse " +
         std::to_string(v) + " of chapter " + std::to_string(chapter) + ".\n";
  return s;
}

// The whole book: 50 chapters of 40 verses, about 150 KB.
std::string whole_book() {
  std::string s = "Title: Genesis, the whole book\n\n";
  for (int c = 1; c <= 50; ++c) s += verses("Genesis", c, 40);
  return s;
}

void write_source(const test::TempFolder& src) {
  src.write("disc.txt", "database: bible\n");
  src.write("bible/database.txt", "code: KJV\ntitle: The Holy Bible\nkind: text\n");
  src.write("bible/contents.txt",
            "The Old Testament\n"
            "    Genesis\n"
            "        doc: gen/001.txt\n"
            "        doc: gen/002.txt\n"
            "        doc: gen/book.txt\n"
            "    Exodus\n"
            "        doc: exo/001.txt\n"
            "Tables\n"
            "    table: tables/wide.tab | A wide table\n");
  src.write("bible/gen/001.txt", "Title: Genesis 1\nTable: The generations = tables/wide.tab\n\n" + verses("Genesis", 1, 31));
  src.write("bible/gen/002.txt", "Title: Genesis 2\n\n" + verses("Genesis", 2, 25));
  src.write("bible/gen/book.txt", whole_book());
  src.write("bible/exo/001.txt", "Title: Exodus 1\n\n" + verses("Exodus", 1, 22));
  std::string table = "Title: The generations from Adam\n\n";
  for (int i = 1; i <= 30; ++i) {
    std::string row = "Generation " + std::to_string(i) + " |";
    while (row.size() < 120) row += " col" + std::to_string(row.size());
    table += row + "\n";
  }
  src.write("bible/tables/wide.tab", table);
}

struct BuiltDisc {
  test::TempFolder src, out, home;
  std::filesystem::path disc = out.path() / "disc";
  explicit BuiltDisc(bool packed) {
    write_source(src);
    std::string error;
    qfmkdisc::BuildOptions options;
    options.packed = packed;
    EXPECT_EQ(qfmkdisc::build_disc(src.path(), disc, options, error), 0) << error;
  }
  std::vector<std::string> screens(std::string_view keys) {
    HeadlessSession s(home.path(), {disc});
    s.run(keys);
    return s.snapshots();
  }
};

// Enter accepts the welcome screen; the one database leads to the bar; C opens the contents.
constexpr std::string_view TO_CONTENTS = "Enter C ";

bool has(const std::string& screen, std::string_view text) { return screen.find(text) != std::string::npos; }

TEST(BuilderDisc, ContentsLevelsAndDocumentsOnBothLayouts) {
  const std::string keys = std::string(TO_CONTENTS) +
                           "@screen Enter @screen Enter @screen Enter @screen PgDn @screen F3 @screen F3 @screen End "
                           "@screen Home @screen F3 @screen Esc Esc Esc";
  BuiltDisc plain(false), packed(true);
  const auto a = plain.screens(keys);
  const auto b = packed.screens(keys);
  ASSERT_EQ(a.size(), 10u);
  ASSERT_EQ(a, b);
  EXPECT_TRUE(has(a[0], "The Old Testament"));
  EXPECT_TRUE(has(a[0], "Tables"));
  EXPECT_TRUE(has(a[1], "Genesis"));
  EXPECT_TRUE(has(a[1], "Exodus"));
  EXPECT_TRUE(has(a[2], "Genesis 1"));
  EXPECT_TRUE(has(a[2], "Genesis, the whole book"));
  // Genesis 1 in the viewer, its first page and its second.
  EXPECT_TRUE(has(a[3], " Genesis 1 "));
  EXPECT_TRUE(has(a[3], "1:1 Genesis verse text"));
  EXPECT_TRUE(has(a[3], "F3 Next, F7 Print, F8 Copy, F9 Figures, ESCape to Exit, F1 Help"));
  EXPECT_TRUE(has(a[4], "1:22 Genesis verse text"));
  EXPECT_TRUE(has(a[5], " Genesis 2 "));
  // The whole book: End shows its last verses, Home its first.
  EXPECT_TRUE(has(a[6], " Genesis, the whole book "));
  EXPECT_TRUE(has(a[7], "50:40 Genesis verse text"));
  EXPECT_TRUE(has(a[7], "<< END OF TEXT >>"));
  EXPECT_TRUE(has(a[8], "1:1 Genesis verse text"));
  // F3 on the last entry: back in the list.
  EXPECT_FALSE(has(a[9], "<< END OF TEXT >>"));
  EXPECT_TRUE(has(a[9], "Genesis, the whole book"));
}

TEST(BuilderDisc, WideTableFromTheSelectionsMenu) {
  const std::string keys = std::string(TO_CONTENTS) + "Enter Enter Enter F9 @screen Enter @screen Tab Tab Tab Tab Tab @screen Esc Esc Esc Esc Esc Esc Esc";
  BuiltDisc plain(false), packed(true);
  const auto a = plain.screens(keys);
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a, packed.screens(keys));
  EXPECT_TRUE(has(a[0], "The generations"));
  EXPECT_TRUE(has(a[1], "The generations from Adam"));
  EXPECT_TRUE(has(a[1], "Generation 1 |"));
  EXPECT_TRUE(has(a[1], "Arrow Keys, Tab, Shift Tab, move thru table, F7 Print, F8 Copy, ESCape to text"));
  // Shifted to the widest line's end: 40 columns in.
  EXPECT_FALSE(has(a[2], "Generation 1 |"));
}

// A table opened from the contents is shown in the table viewer: its columns past 80 can be
// reached with Tab.
TEST(BuilderDisc, ATableFromTheContentsScrollsSideways) {
  const std::string keys = std::string(TO_CONTENTS) + "Down Enter Enter @screen Tab Tab Tab Tab @screen Esc @screen Esc Esc";
  BuiltDisc plain(false), packed(true);
  const auto a = plain.screens(keys);
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a, packed.screens(keys));
  EXPECT_TRUE(has(a[0], "The generations from Adam"));
  EXPECT_TRUE(has(a[0], "Arrow Keys, Tab, Shift Tab, move thru table, F7 Print, F8 Copy, ESCape to text"));
  EXPECT_TRUE(has(a[0], "Generation 1 |"));
  // Forty columns in: the row's start has gone, columns past 80 are on the screen.
  EXPECT_FALSE(has(a[1], "Generation 1 |"));
  EXPECT_TRUE(has(a[1], "col98 col104 col111 c"));
  EXPECT_TRUE(has(a[2], "A wide table"));  // Escape: back in the contents
}

// F7 from the viewer and from the table viewer: a packed disc prints what a plain disc prints,
// line ends, page breaks and the table's last row included.
TEST(BuilderDisc, PrintoutsAreTheSameOnBothLayouts) {
  // Genesis 1, then its table.
  const std::string keys = std::string(TO_CONTENTS) + "Enter Enter Enter F7 F9 Enter F7 Esc Esc Esc Esc Esc Esc";
  std::string printed[2];
  for (bool packed : {false, true}) {
    BuiltDisc d(packed);
    HeadlessSession s(d.home.path(), {d.disc});
    s.run(keys);
    printed[packed] = s.machine().printer.output("LPT1");
  }
  EXPECT_EQ(printed[1], printed[0]);
  const std::string& out = printed[0];
  EXPECT_EQ(out.find("\r\r"), std::string::npos);
  EXPECT_NE(out.find("1:31 Genesis verse text, and the words of verse 31 of chapter 1.\r\n"), std::string::npos);
  EXPECT_NE(out.find("Generation 30 | col"), std::string::npos);
  EXPECT_NE(out.find("<< End of Table >>"), std::string::npos);
}

TEST(BuilderDisc, LeftAndRightAtLevelOneMoveTheBar) {
  BuiltDisc plain(false);
  for (const auto& [keys, entry] : {std::pair{"Left", 1}, std::pair{"Right", 3}, std::pair{"Enter Left Right Esc Left", 1}}) {
    HeadlessSession s(plain.home.path(), {plain.disc});
    s.run(std::string(TO_CONTENTS) + keys + " @screen");
    const MainBarItem& m = MAIN_BAR[static_cast<std::size_t>(entry)];
    EXPECT_EQ(s.attr(2, m.column + 1), 113) << keys;
    EXPECT_EQ(s.attr(2, MAIN_BAR[2].column + 1), 31) << keys;
    // Deeper than level 1 the keys only beep.
    const int beeps = std::string_view(keys).starts_with("Enter") ? 2 : 0;
    EXPECT_EQ(static_cast<int>(s.tones().size()), beeps) << keys;
    EXPECT_FALSE(s.program().ui.window(contents_level_window(1)).open) << keys;
  }
}

}  // namespace
}  // namespace qf
