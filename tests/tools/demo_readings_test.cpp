// The demo disc's readings: its third database lists passages spoken onto the audio track of
// the cue sheet built beside it, and `qf` with no option plays them from there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/command.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

namespace fs = std::filesystem;

TEST(DemoReadings, PsalmTwentyThreeIsHeardFromTheDemoDisc) {
  const fs::path demo = fs::path(QF_BINARY_DIR) / "demo-disc", cue = demo.string() + ".cue", bin = demo.string() + ".bin";
  if (!fs::exists(demo / "MENUTEXT.DAT") || !fs::exists(cue)) GTEST_SKIP() << "no demo disc at " << demo;
  const std::string contents = test::read_file(demo.string() + ".source/readings/contents.txt");
  // "audio: MMSSTLLL.aud | ...": the clip starts at MM:SS.T on the track and lasts LLL seconds.
  const std::size_t at = contents.find(".aud | Psalm 23, read aloud");
  ASSERT_TRUE(at != std::string::npos && at >= 15 && contents.compare(at - 15, 7, "audio: ") == 0) << contents;
  const std::string clip = contents.substr(at - 8, 8);
  ASSERT_TRUE(std::all_of(clip.begin(), clip.end(), [](char c) { return c >= '0' && c <= '9'; })) << clip;
  const long tenths = std::stol(clip.substr(0, 2)) * 600 + std::stol(clip.substr(2, 2)) * 10 + std::stol(clip.substr(4, 1));
  const long first = tenths * 75 / 10 - 150, count = std::stol(clip.substr(5, 3)) * 75;

  test::TempFolder t;
  const fs::path log = t.path() / "audio.log";
  // The third database, its contents, the first reading.
  const auto r = test::run_command(std::string(QF_EXECUTABLE) + " --headless --home " + t.path().string() +
                                   " --audio-log " + log.string() + " --keys \"Enter Enter Down Down Enter c Enter Enter\"");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Psalm 23, read aloud"), std::string::npos) << r.out;
  EXPECT_EQ(test::read_file(log), "stop\nplay " + std::to_string(first) + " " + std::to_string(count) + "\ndelivered " +
                            std::to_string(count) + "\n");

  // The reading is speech on the track: its first seconds are not silent.
  std::ifstream in(bin, std::ios::binary);
  in.seekg(first * 2352);
  std::vector<char> samples(75 * 2352 * 3);
  ASSERT_TRUE(in.read(samples.data(), static_cast<std::streamsize>(samples.size())));
  EXPECT_GT(std::count_if(samples.begin(), samples.end(), [](char c) { return c != 0; }), 10000);
}

}  // namespace
}  // namespace qf
