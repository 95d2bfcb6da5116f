// The same disc as a CloneCD set, a cdrdao table of contents, a Nero image and an Alcohol
// descriptor, in each of their forms, made from the cue sheets the builder writes: each shows
// the screens of the cue sheet byte for byte, `qf list` reads it alike, and its clips play the
// same samples.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/disc_drives.h"
#include "tests/support/command.h"
#include "tests/support/image_dumps.h"
#include "tests/support/screen_walk.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav.h"

namespace qf {
namespace {

namespace fs = std::filesystem;

void write_source(const test::TempFolder& src) {
  src.write("disc.txt", "title: Kinds of image\ndatabase: bible\n");
  test::write_walk_database(src);
  src.write("messages.txt", "@welcome\nWelcome to the kinds of image\n@banner\n  Kinds\n@exit\nGoodbye from the kinds\n");
  src.write("disclaim.txt", "Given as it is.\n");
}

// A clip's samples as the disc's audio hands them to the sound output.
std::string clip_samples(const fs::path& disc, std::uint32_t first, std::uint32_t count) {
  std::string error;
  const auto source = platform::disc_source(disc, error);
  if (!source) return "<no disc: " + error + ">";
  const auto audio = platform::open_disc_audio(*source, error);
  std::string samples(std::size_t{count} * test::AUDIO_SECTOR, '\0');
  if (!audio || audio->playable(first, count) != count ||
      !audio->read(first, count, reinterpret_cast<std::uint8_t*>(samples.data())))
    return "<no clip: " + error + ">";
  return samples;
}

test::CommandRun qf(const std::string& args) {
  return test::run_command("timeout -s KILL 60 " + std::string(QF_EXECUTABLE) + " " + args + " 2>&1");
}

// The builder's cue sheet layouts: a BIN a track in mode 1 and in mode 2, the audio first.
std::vector<fs::path> build_cues(const fs::path& source, const fs::path& out) {
  std::vector<fs::path> cues;
  for (const auto& [name, options] : std::vector<std::pair<std::string, std::string>>{
           {"dump", "--bin-per-track"}, {"mode2", "--bin-per-track --mode2"}, {"audio-first", "--audio-first"}}) {
    fs::create_directories(out / name);
    cues.push_back(out / name / "disc.cue");
    const auto r = test::run_command(std::string(QFMKDISC_EXECUTABLE) + " " + source.string() + " " +
                                     cues.back().string() + " " + options);
    EXPECT_EQ(r.status, 0) << name << ": " << r.out;
  }
  return cues;
}

TEST(DiscImageKinds, EveryKindShowsTheScreensOfItsCueSheetAndPlaysItsClips) {
  test::TempFolder src, out, home;
  write_source(src);
  // A clip of two seconds at 00:20.0 of the disc (sector 1350), its samples a pattern.
  constexpr std::uint32_t CLIP_FIRST = 1350, CLIP_SECTORS = 150;
  test::write_wav(src.path() / "audio" / "00200002.wav", CLIP_SECTORS, 0, CLIP_SECTORS);
  for (const fs::path& cue : build_cues(src.path(), out.path())) {
    const auto expected = test::walk_screens(home.path(), cue);
    ASSERT_EQ(expected.size(), 12u);
    ASSERT_NE(expected[6].find("The LORD is my shepherd"), std::string::npos) << expected[6];
    const auto listed = qf("list --disc '" + cue.string() + "'");
    ASSERT_EQ(listed.status, 0) << listed.out;
    const std::string samples = clip_samples(cue, CLIP_FIRST, CLIP_SECTORS);
    ASSERT_EQ(samples.size(), std::size_t{CLIP_SECTORS} * test::AUDIO_SECTOR) << samples.substr(0, 100);
    const test::Dump dump(cue);
    for (const auto& [form, image] : test::images_of(cue, dump)) {
      const std::string what = cue.parent_path().filename().string() + " as " + form->name;
      EXPECT_EQ(test::walk_screens(home.path(), image), expected) << what;
      const auto r = qf("list --disc '" + image.string() + "'");
      EXPECT_EQ(r.status, 0) << what;
      EXPECT_EQ(r.out, listed.out) << what;
      EXPECT_TRUE(clip_samples(image, CLIP_FIRST, CLIP_SECTORS) == samples) << what;
    }
  }
}

// A clip played from the contents of a database of readings: the drive plays its span from
// each kind as from the cue sheet (the headless sound output's log).
TEST(DiscImageKinds, AClipOfTheContentsPlaysFromEveryKind) {
  test::TempFolder src, out, home;
  src.write("disc.txt", "database: readings\n");
  src.write("readings/database.txt", "code: READ\ntitle: Readings\nkind: audio\n");
  src.write("readings/contents.txt", "Readings\n    audio: 01023005.aud | A reading of five seconds\n");
  test::write_wav(src.path() / "audio" / "01023005.wav", 375, 0, 375);
  const fs::path cue = out.path() / "disc.cue", log = out.path() / "audio.log";
  const auto built = test::run_command(std::string(QFMKDISC_EXECUTABLE) + " " + src.path().string() + " " + cue.string());
  ASSERT_EQ(built.status, 0) << built.out;
  auto played = [&](const fs::path& disc) {
    fs::remove(log);
    const auto r = qf("--headless --home " + home.path().string() + " --disc '" + disc.string() + "' --audio-log " +
                      log.string() + " --keys 'Enter c Enter Enter'");
    EXPECT_EQ(r.status, 0) << r.out;
    return test::read_file(log);
  };
  EXPECT_EQ(played(cue), "stop\nplay 4522 375\ndelivered 375\n");
  const test::Dump dump(cue);
  for (const auto& [form, image] : test::images_of(cue, dump))
    EXPECT_EQ(played(image), "stop\nplay 4522 375\ndelivered 375\n") << form->name;
}

}  // namespace
}  // namespace qf
