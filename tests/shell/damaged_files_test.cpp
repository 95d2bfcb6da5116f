// Discs whose files are damaged: each damaged file gives the program's own dialog or screen, and
// the run goes from start-up to exit without a crash or a hang whatever bytes a file of the
// disc, or PRINTER.CFG in the start-up directory, holds.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <random>
#include <thread>

#include "shell/program.h"
#include "tests/documents/disc_fixture.h"
#include "tests/shell/shell_fixture.h"
#include "tests/shell/small_disc.h"

namespace qf {
namespace {

namespace fs = std::filesystem;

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

// Runs the session. A run still going after 10 seconds is a hang, which nothing can stop from
// outside: the case is named and the test program ends.
void run_or_report_hang(HeadlessSession& s, std::string_view keys, const std::string& what) {
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  std::thread run([&] {
    s.run(keys);
    done.set_value();
  });
  if (finished.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
    std::fprintf(stderr, "%s: the run did not end within 10 seconds\n", what.c_str());
    std::abort();
  }
  run.join();
}

// Each file of the small disc damaged in turn, and PRINTER.CFG in the start-up directory, on
// the plain and the packed layout: the standard session goes to its end without a crash or a
// sanitizer report, and every screen the user meets on the way is one of the program's own or
// its message for what is wrong (the last, once the program has ended itself, is its exit
// notice, whatever the message file holds).
TEST(DamagedFiles, EachFileOfTheDiscDamagedGivesTheProgramsScreens) {
  enum Damage { emptied, cut_in_half, random_bytes, flipped_bytes, all_ff, one_long_line, DAMAGES };
  const char* const damage_names[] = {"emptied", "cut in half", "random bytes", "flipped bytes", "all FFh", "one 70 KB line"};
  const std::string keys = test::standard_session_with_screens();
  const std::string printer_cfg("\x01\x00\x00\x00\x02\x00", 6);
  std::mt19937 rng(20261220);
  for (const fs::path& source : {test::small_disc().plain, test::small_disc().packed}) {
    std::vector<std::string> files = test::SmallDisc::files(source);
    files.push_back("C:PRINTER.CFG");
    for (const std::string& file : files) {
      const bool home_file = file.starts_with("C:");
      const std::string bytes = home_file ? printer_cfg : test::read_file(source / file);
      for (int d = emptied; d < DAMAGES; ++d) {
        const std::string what = source.filename().string() + " " + file + ", " + damage_names[d];
        SCOPED_TRACE(what);
        std::string damaged;
        switch (d) {
          case emptied: break;
          case cut_in_half: damaged = bytes.substr(0, bytes.size() / 2); break;
          case random_bytes: damaged = noise(rng, bytes.size()); break;
          case flipped_bytes:
            damaged = bytes;
            for (std::size_t i = rng() % 7; i < damaged.size(); i += 1 + rng() % 13) damaged[i] = static_cast<char>(~damaged[i]);
            break;
          case all_ff: damaged.assign(bytes.size(), '\xFF'); break;
          case one_long_line: damaged = noise(rng, 70 * 1024, "abcdefghijklmnopqrstuvwxyz ,.;\"$#{}@"); break;
        }
        test::TempFolder home, disc;
        fs::copy(source, disc.path(), fs::copy_options::recursive);
        if (home_file) {
          home.write(file.substr(2), damaged);
        } else {
          disc.write(file, damaged);
        }
        HeadlessSession s(home.path(), {disc.path()});
        run_or_report_hang(s, keys, what);
        const auto& shots = s.snapshots();
        ASSERT_FALSE(shots.empty());
        for (const std::string& shot : shots) EXPECT_TRUE(test::known_screen(shot)) << shot;
        if (s.ended_by_script()) {
          EXPECT_TRUE(test::known_screen(s.screen_text())) << s.screen_text();
        }
      }
    }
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
       // As long as the record MENUTEXT.IDX names: a catalogue that lacks it is damaged.
       test::catalogue_record("* header") + test::catalogue_record("M skipped") + test::catalogue_record("M not an entry") +
           test::catalogue_record("M") + test::catalogue_record("M"),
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
