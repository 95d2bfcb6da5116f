// A document of more than 2 GB that is one line (a sparse file on a folder disc): qf show prints
// it to its end and the viewer opens it, goes to its end and prints its first page, each in
// bounded memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>

#include "tests/shell/small_disc.h"
#include "tests/support/command.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

namespace fs = std::filesystem;

// The last word starts a slice of its own, past 2 GB, so that the last page shows it.
constexpr std::uintmax_t VAST = std::uintmax_t{1} << 31;
constexpr long MEMORY_BOUND_KB = 256 * 1024;

// The small disc with its first document made vast: its header, a hole of 2 GB and a last word.
struct VastDisc {
  test::TempFolder folder;
  fs::path disc = folder.path() / "disc";
  fs::path document;
  VastDisc() {
    fs::copy(test::small_disc().plain, disc, fs::copy_options::recursive);
    for (const auto& e : fs::recursive_directory_iterator(disc / "QF"))
      if (e.is_regular_file() && test::read_file(e.path()).find("The first lamb") != std::string::npos) document = e.path();
    if (document.empty()) return;
    const std::string text = test::read_file(document);
    std::ofstream(document, std::ios::binary) << text.substr(0, text.find("The lamb of the field")) << "Vast start";
    fs::resize_file(document, VAST);
    std::ofstream(document, std::ios::binary | std::ios::app) << "vast end";
  }
};

// A sanitized build keeps freed memory aside (256 MB by default), which would count as held.
const std::string SMALL_QUARANTINE = "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=8 ";

// The most memory a child of the test has held, in KB.
long children_peak_kb() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return u.ru_maxrss;
}

TEST(VastDocument, ShowPrintsItToItsEndInBoundedMemory) {
  VastDisc v;
  ASSERT_FALSE(v.document.empty());
  const std::string name = v.document.filename().string();
  const test::CommandRun r = test::run_command("bash -c 'set -o pipefail; " + SMALL_QUARANTINE + std::string(QF_EXECUTABLE) + " show --disc " +
                                               v.disc.string() + " " + name + " | tail -c 40'");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("vast end\n"), std::string::npos) << r.out;
  EXPECT_LT(children_peak_kb(), MEMORY_BOUND_KB);
}

TEST(VastDocument, TheViewerOpensGoesToTheEndAndPrintsInBoundedMemory) {
  VastDisc v;
  ASSERT_FALSE(v.document.empty());
  test::TempFolder home;
  // The search finds the first lamb; its title opens the document; End goes to the last page;
  // F7 prints to a command that takes the first page and ends, and Quit at the Printer Error
  // menu ends the printout there.
  const test::CommandRun r = test::run_command(
      SMALL_QUARANTINE + std::string(QF_EXECUTABLE) + " --headless --disc " + v.disc.string() + " --home " + home.path().string() +
      " --printer \"LPT1=|head -c 6000 > " + (home.path() / "printout.txt").string() + "\"" +
      " --keys 'Enter Enter Enter lamb Enter F10 Enter @screen End @screen F7 q'");
  EXPECT_EQ(r.status, 0) << r.out.substr(0, 4000);
  EXPECT_NE(r.out.find("Vast start"), std::string::npos) << r.out.substr(0, 4000);
  EXPECT_NE(r.out.find("vast end"), std::string::npos) << r.out.substr(0, 4000);
  const std::string printed = test::read_file(home.path() / "printout.txt");
  EXPECT_NE(printed.find("Title: The first lamb"), std::string::npos) << printed.substr(0, 2000);
  EXPECT_NE(printed.find("Vast start"), std::string::npos) << printed.substr(0, 2000);
  EXPECT_LT(children_peak_kb(), MEMORY_BOUND_KB);
}

}  // namespace
}  // namespace qf
