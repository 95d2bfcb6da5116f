// Discs whose files are damaged: the run goes from start-up to exit without a crash, whatever
// bytes the catalogue, the help and message files, the menu-name files and PRINTER.CFG hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "shell/program.h"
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
    HeadlessSession& s = r.run(keys[round % 3]);
    // Whatever happened, the screen is still 25 rows of 80 cells.
    const std::string screen = s.screen_text();
    EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), 25) << round;
  }
}

}  // namespace
}  // namespace qf
