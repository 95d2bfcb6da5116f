// Discs whose files are damaged: each damaged file gives the program's own dialog or screen, and
// the run goes from start-up to exit without a crash whatever bytes the catalogue, the help and
// message files, the menu-name files and PRINTER.CFG hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "shell/program.h"
#include "tests/documents/disc_fixture.h"
#include "tests/shell/shell_fixture.h"

namespace qf {
namespace {

std::string noise(std::mt19937& rng, std::size_t size, std::string_view alphabet = {}) {
  std::string s(size, '\0');
  for (char& c : s) {
    if (alphabet.empty())
      c = static_cast<char>(rng() & 0xFF);
    else
      c = alphabet[rng() % alphabet.size()];
  }
  return s;
}

// Characters that make the readers take their odd paths: markers, quotes, line ends, digits.
constexpr std::string_view MARKERS = "#HME\"\n\r 0123456789-S:*ACM.aud\x1a";

TEST(DamagedFiles, RandomBytesNeverCrashTheRun) {
  std::mt19937 rng(20261220);
  const char* keys[] = {"Enter Enter Enter Enter Alt-X y", "F1 Space Up Esc Enter Enter F1 Esc Enter d F1 Esc Esc y",
                        "Enter Enter Down End Enter p Enter Up Esc Down Enter Enter Esc y"};
  for (int round = 0; round < 24; ++round) {
    test::ShellRun r;
    const std::string_view alphabet = round % 2 ? MARKERS : std::string_view();
    // Keep some catalogues well-formed at their start, so that the list and the bar are reached.
    std::string catalogue = round % 3 == 0 ? test::catalogue_bytes(test::TWO_DATABASES) : "";
    catalogue += noise(rng, rng() % 3000, alphabet);
    r.disc.write("MENUTEXT.DAT", catalogue);
    r.disc.write("MENUTEXT.IDX", noise(rng, rng() % 64));
    r.home.write("helptext", noise(rng, rng() % 4000, MARKERS));
    r.disc.write("msgtext", noise(rng, rng() % 2000, MARKERS));
    r.disc.write("search.dat", noise(rng, rng() % 200, alphabet));
    r.disc.write("disclaim.txt", noise(rng, rng() % 3000, alphabet));
    r.disc.write("publish.txt", noise(rng, rng() % 3000, alphabet));
    r.disc.write("BIBLE/exclude.wrd", noise(rng, rng() % 4000, alphabet));
    r.home.write("PRINTER.CFG", noise(rng, rng() % 12));
    // What this checks is that nothing reads out of bounds or crashes: the sanitized build
    // reports any such fault. The screens these bytes give are checked case by case below.
    r.run(keys[round % 3]);
  }
}

// One damaged file each, and the screen the user is shown for it.
TEST(DamagedFiles, EachDamagedFileGivesTheProgramsOwnDialog) {
  std::string bad_header_package = test::package_bytes({{"1", "text\r\n"}});
  bad_header_package[16] = 1;
  std::string short_member_package = test::package_bytes({{"1", "text\r\n"}});
  short_member_package[22 + 10] = '\x40';  // the member runs past the end of the package
  struct Case {
    const char* what;
    std::string file;   // on the disc
    std::string bytes;  // nullopt-like: "<delete>" removes the file
    std::string keys;
    std::vector<std::pair<int, std::string>> rows;  // row and the text it holds
  };
  const std::string open_first = "Enter C Enter @screen x";
  const std::vector<std::pair<int, std::string>> cannot_open{
      {9, " Cannot open file: \\QF\\DOC1\\DOC1.TXT "},
      {10, " Possible reasons:  CD-ROM drive not properly installed "}};
  const Case cases[] = {
      {"catalogue missing", "MENUTEXT.DAT", "<delete>", "Enter @screen x",
       {{8, " Cannot find database. "}, {16, "     Quillfinder exiting now..        "}}},
      {"catalogue without a database entry", "MENUTEXT.DAT",
       test::catalogue_record("* header") + test::catalogue_record("M skipped") + test::catalogue_record("M not an entry"),
       "Enter @screen x", {{8, " No database on this disc. "}}},
      {"catalogue index missing", "MENUTEXT.IDX", "<delete>", "Enter @screen x",
       {{5, "The CD-ROM in your CD-ROM drive in not a Quillfinder disc."}}},
      {"document missing", "DOC1/DOC1.TXT", "<delete>", open_first, cannot_open},
      {"package with a spoilt header", "QF/DO/DOC.pkg", bad_header_package, "packed:" + open_first, cannot_open},
      {"package member past its end", "QF/DO/DOC.pkg", short_member_package, "packed:" + open_first, cannot_open},
      {"package cut short", "QF/DO/DOC.pkg", std::string(12, 'P'), "packed:" + open_first, cannot_open},
  };
  for (const Case& c : cases) {
    test::ShellRun r;
    std::string keys = c.keys;
    if (keys.starts_with("packed:")) {
      keys = keys.substr(7);
      r.disc.write("MENUTEXT.DAT", test::catalogue_bytes(test::ONE_DATABASE, "* Fixture disc, packed"));
    }
    if (c.bytes == "<delete>")
      std::filesystem::remove(r.disc.path() / c.file);
    else
      r.disc.write(c.file, c.bytes);
    HeadlessSession& s = r.run(keys);
    ASSERT_EQ(s.snapshots().size(), 1u) << c.what;
    const std::string& shot = s.snapshots()[0];
    for (const auto& [row, text] : c.rows) {
      std::size_t at = 0;
      for (int i = 0; i < row; ++i) at = shot.find('\n', at) + 1;
      const std::string line = shot.substr(at, shot.find('\n', at) - at);
      EXPECT_NE(line.find(text), std::string::npos) << c.what << "\nrow " << row << ": " << line;
    }
  }
}

}  // namespace
}  // namespace qf
