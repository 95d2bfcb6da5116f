// The shell's screens on a disc made by the disc builder: the disc's own welcome text, help,
// publisher text, disclaimer, database list and menu names, and its exit notice.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "shell/headless_runner.h"
#include "shell/program.h"
#include "tests/support/command.h"
#include "tests/support/temp_folder.h"
#include "tools/qfmkdisc/builder.h"

namespace qf {
namespace {

// Builds a disc with two databases in folders of its own, so each test that declares one starts
// from a fresh build and an empty home. The sources carry every optional text the tests look for:
// menu names, help, messages, disclaimer and publisher text.
struct BuiltDisc {
  test::TempFolder src, out, home;
  // Must stay declared after out: members are initialised in declaration order, and this
  // initialiser already calls out.path().
  std::filesystem::path disc = out.path() / "disc";
  BuiltDisc() {
    // The order after "database:" is the order of the database list, so Enter there takes KJV and
    // Down Enter takes DEVIL. The menu names are split at the bars and lose the blanks around
    // them.
    src.write("disc.txt",
              "title: Shell test disc\n"
              "database: bible devil\n"
              "search menu: Verse | Writer | Theme | Heading\n"
              "browse menu: Verses | Writers | Themes | Headings\n");
    src.write("bible/database.txt", "code: KJV\ntitle: The Holy Bible\nkind: text\nexclude: the and of\n");
    src.write("bible/contents.txt", "The Old Testament\n    doc: gen1.txt\n");
    src.write("bible/gen1.txt", "Title: Genesis 1\n\nIn the beginning.\n");
    src.write("devil/database.txt", "code: DEVIL\ntitle: The Devil's Dictionary\nkind: text\n");
    src.write("devil/contents.txt", "A\n    doc: a.txt\n");
    src.write("devil/a.txt", "Title: Abasement\n\nA decent and customary mental attitude.\n");
    // Topic 0 answers F1 on the welcome screen and topic 9 answers it in the database list; @page
    // splits a topic into screens that Space steps through.
    src.write("help.txt", "@topic 0 welcome\nHelp for the welcome screen\n@page\nIts second page\n"
                          "@topic 9 the list\nChoose a database here\n");
    src.write("messages.txt", "@welcome\nWelcome to the shell test disc\nPress Enter\n@banner\n  Shell test\n"
                              "@exit\nThat was the shell test disc\n");
    src.write("disclaim.txt", "The texts are given as they are.\n");
    src.write("publish.txt", "Published by the Quillfinder project\n");
    std::string error;
    // An ASSERT cannot be used in a constructor, because it returns a value-less return from the
    // function; a failed build is therefore recorded here and the test body still runs.
    EXPECT_EQ(qfmkdisc::build_disc(src.path(), disc, {}, error), 0) << error;
  }
};

bool has(const std::string& screen, std::string_view text) { return screen.find(text) != std::string::npos; }

TEST(ShellOnBuilderDisc, FromWelcomeToTheBarAndOut) {
  BuiltDisc d;
  HeadlessSession s(d.home.path(), {d.disc});
  // The seven snapshots are, in order: welcome, first help page, second help page, disclaimer,
  // database list, help on the list, and the bar after Down Enter has chosen the second database.
  // Adding or removing a @screen shifts every index used below.
  s.run("@screen F1 @screen Space @screen Esc Enter @screen Enter @screen F1 @screen Esc Down Enter @screen Alt-X y");
  const auto& shots = s.snapshots();
  // Fatal on purpose: the checks below index up to shots[6], which would read past the end if the
  // script had stopped early.
  ASSERT_EQ(shots.size(), 7u);
  EXPECT_TRUE(has(shots[0], "Welcome to the shell test disc"));
  EXPECT_TRUE(has(shots[1], "  Help for the welcome screen"));
  EXPECT_TRUE(has(shots[1], " SPACE for more, ESCAPE back "));
  EXPECT_TRUE(has(shots[2], "  Its second page"));
  EXPECT_TRUE(has(shots[2], " UP-ARROW for previous, ESCAPE back "));
  EXPECT_TRUE(has(shots[3], "Published by the Quillfinder project"));  // beneath the disclaimer
  EXPECT_TRUE(has(shots[3], "The texts are given as they are."));
  // Entries are padded to the longest title: "The Holy Bible" has 14 characters and "The Devil's
  // Dictionary" 22, so 8 blanks are added before the one at the border.
  EXPECT_TRUE(has(shots[4], "│ The Holy Bible         │"));
  EXPECT_TRUE(has(shots[4], "│ The Devil's Dictionary │"));
  EXPECT_TRUE(has(shots[5], "  Choose a database here"));
  EXPECT_TRUE(has(shots[6], "The Devil's Dictionary"));
  EXPECT_TRUE(has(shots[6], "│ Search    Browse    Contents    Database    Printer        Change/Exit       │"));
  // False means the program ended by itself, through Alt-X and y, and not because the keys ran
  // out.
  EXPECT_FALSE(s.ended_by_script());
  EXPECT_TRUE(has(s.screen_text(), "That was the shell test disc"));

  const Program& p = s.program();
  EXPECT_EQ(p.shell.search_menu_names, (std::vector<std::string>{"Verse", "Writer", "Theme", "Heading"}));
  EXPECT_EQ(p.shell.browse_menu_names[3], "Headings");
  EXPECT_EQ(p.catalogue.current.code, "DEVIL");
}

TEST(ShellOnBuilderDisc, ExcludedWordsOfTheChosenDatabase) {
  BuiltDisc d;
  HeadlessSession s(d.home.path(), {d.disc});
  // One Enter each for the welcome screen, the disclaimer and the first entry of the list, which
  // is KJV.
  s.run("Enter Enter Enter");
  EXPECT_EQ(s.program().catalogue.current.code, "KJV");
  // "and" stands in the exclude line of the Bible's database.txt; "beginning" occurs in its text
  // but is not listed there.
  EXPECT_TRUE(s.program().catalogue.excluded.contains("and"));
  EXPECT_FALSE(s.program().catalogue.excluded.contains("beginning"));
}

TEST(ShellOnBuilderDisc, PackedDiscSetsThePackedMark) {
  BuiltDisc d;
  std::string error;
  // Built from the same sources next to the plain disc, so the packed option is the only
  // difference between the two sessions below.
  const std::filesystem::path packed = d.out.path() / "packed";
  qfmkdisc::BuildOptions options;
  options.packed = true;
  ASSERT_EQ(qfmkdisc::build_disc(d.src.path(), packed, options, error), 0) << error;
  HeadlessSession s(d.home.path(), {packed});
  s.run("Enter Enter Enter");
  EXPECT_TRUE(s.program().catalogue.packed());
  HeadlessSession plain(d.home.path(), {d.disc});
  plain.run("Enter Enter Enter");
  EXPECT_FALSE(plain.program().catalogue.packed());
}

// The demo disc that setup makes: its list and its contents on `qf` with no option.
TEST(ShellOnBuilderDisc, DemoDiscListAndContents) {
  const std::filesystem::path demo = std::filesystem::path(QF_BINARY_DIR) / "demo-disc";
  // The demo disc is made outside this test, so its absence skips the test instead of failing it.
  if (!std::filesystem::exists(demo / "MENUTEXT.DAT")) GTEST_SKIP() << "no demo disc at " << demo;
  test::TempFolder home;
  HeadlessSession s(home.path(), {demo});
  s.run("Enter Enter @screen Enter C @screen");
  ASSERT_EQ(s.snapshots().size(), 2u);
  EXPECT_TRUE(has(s.snapshots()[0], "The Holy Bible, King James Version"));
  EXPECT_TRUE(has(s.snapshots()[0], "The Devil's Dictionary, by Ambrose Bierce"));
  EXPECT_TRUE(has(s.snapshots()[1], "The Old Testament"));
  EXPECT_TRUE(has(s.snapshots()[1], "The New Testament"));
  EXPECT_EQ(s.program().catalogue.current.code, "KJV");
}

// A disc whose source has no help or messages of its own gets the program's standard ones, and
// the builder says so: F1 helps on the welcome screen and the bar, and the welcome screen and
// the exit notice are the standard ones.
TEST(ShellOnBuilderDisc, ADiscWithoutHelpGetsTheStandardHelp) {
  test::TempFolder src, out, home;
  src.write("disc.txt", "database: bible\n");
  src.write("bible/database.txt", "code: KJV\ntitle: The Holy Bible\nkind: text\n");
  src.write("bible/contents.txt", "The Old Testament\n    doc: gen1.txt\n");
  src.write("bible/gen1.txt", "Title: Genesis 1\n\nIn the beginning.\n");
  const std::filesystem::path disc = out.path() / "disc";
  // Run as a separate program because the notices checked below are read from its output; they
  // accompany status 0, so a missing help.txt or messages.txt is no error.
  const test::CommandRun built =
      test::run_command(std::string(QFMKDISC_EXECUTABLE) + " " + src.path().string() + " " + disc.string());
  ASSERT_EQ(built.status, 0) << built.out;
  EXPECT_TRUE(has(built.out, "qfmkdisc: no help.txt in the source: the standard help texts are written\n")) << built.out;
  EXPECT_TRUE(has(built.out, "qfmkdisc: no messages.txt in the source: the standard welcome, banner and exit texts are written\n"))
      << built.out;

  HeadlessSession s(home.path(), {disc});
  // With one database and no disclaimer, a single Enter leads from the welcome screen to the bar,
  // where the second F1 asks for help.
  s.run("@screen F1 @screen Esc Enter F1 @screen Esc Alt-X y");
  const auto& shots = s.snapshots();
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_TRUE(has(shots[0], "Welcome to Quillfinder"));
  EXPECT_TRUE(has(shots[1], "  Welcome to Quillfinder, a program for reading and searching"));
  EXPECT_FALSE(has(shots[1], "Helptext file not found"));
  EXPECT_TRUE(has(shots[2], "  The Search menu chooses the index that your query looks in:"));
  EXPECT_TRUE(has(s.screen_text(), "Thank you for reading with Quillfinder."));
}

// The thread count is the user's to choose: a count out of range is refused with a usage
// error before anything is built, and any count in range builds the same disc.
TEST(ShellOnBuilderDisc, JobsChoosesTheThreadsAndRefusesACountOutOfRange) {
  test::TempFolder src, out;
  src.write("disc.txt", "database: bible\n");
  src.write("bible/database.txt", "code: KJV\ntitle: The Holy Bible\nkind: text\n");
  src.write("bible/contents.txt", "doc: gen1.txt\ndoc: gen2.txt\n");
  src.write("bible/gen1.txt", "Title: Genesis 1\n\nIn the beginning.\n");
  src.write("bible/gen2.txt", "Title: Genesis 2\n\nThus the heavens.\n");
  const std::string builder = std::string(QFMKDISC_EXECUTABLE) + " " + src.path().string() + " ";
  // 0 and 65 lie just outside the range 1 to 64, "x" is no number, and the last two give no value
  // at all. The option is put at the end of the command so that nothing after a bare "--jobs" can
  // be taken as its count.
  for (const char* bad : {"--jobs 0", "--jobs 65", "--jobs x", "--jobs=", "--jobs"}) {
    const test::CommandRun r = test::run_command(builder + (out.path() / "bad").string() + " " + bad);
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_TRUE(has(r.out, "qfmkdisc: --jobs takes a number of threads from 1 to 64")) << bad << ": " << r.out;
    // Checks that the refusal comes before any output is made. The cases share this folder name,
    // so one that created it would make the later ones fail too.
    EXPECT_FALSE(std::filesystem::exists(out.path() / "bad")) << bad;
  }
  std::map<std::string, std::string> first;
  for (const char* jobs : {"--jobs 1", "--jobs=3"}) {
    // The folder is named after the option text, such as "--jobs 1"; its blank is why the path is
    // quoted in the command.
    const std::filesystem::path disc = out.path() / jobs;
    const test::CommandRun r = test::run_command(builder + "'" + disc.string() + "' " + jobs);
    ASSERT_EQ(r.status, 0) << jobs << ": " << r.out;
    std::map<std::string, std::string> files;
    // Keys are paths relative to the disc, so builds in different folders can be compared.
    for (const auto& e : std::filesystem::recursive_directory_iterator(disc))
      if (e.is_regular_file()) files[std::filesystem::relative(e.path(), disc).string()] = test::read_file(e.path());
    // The first pass only sets the reference and then equals itself; the real comparison is that
    // of 3 threads against 1.
    if (first.empty()) first = files;
    EXPECT_TRUE(files == first) << jobs;
  }
}

}  // namespace
}  // namespace qf
