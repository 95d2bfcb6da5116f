// Audio clips as a user hears them: a clip of the contents plays exactly its span of the disc's
// audio track, given to a folder disc as a WAV file or carried by a cue sheet; Escape stops it
// where it is; a disc without audio stays silent and the program goes on. The headless
// machine's sound output takes 75 sectors a second of its virtual clock (--audio-log).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/headless_runner.h"
#include "tests/support/command.h"
#include "tests/support/cue_image.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav.h"
#include "tools/qfmkdisc/builder.h"

namespace qf {
namespace {

namespace fs = std::filesystem;

// 01023005: one minute, 2.3 seconds, five seconds long: sectors 4522 to 4896.
constexpr std::uint32_t CLIP_FIRST = 4522, CLIP_SECTORS = 375;

struct AudioDisc {
  test::TempFolder src, out, home;
  fs::path disc = out.path() / "disc";
  fs::path wav = out.path() / "track.wav";
  fs::path log = out.path() / "audio.log";
  explicit AudioDisc(const std::string& clip = "01023005.aud") {
    src.write("disc.txt", "database: readings\n");
    src.write("readings/database.txt", "code: READ\ntitle: Readings\nkind: audio\n");
    src.write("readings/contents.txt", "Readings\n    audio: " + clip + " | A reading of five seconds\n");
    std::string error;
    EXPECT_EQ(qfmkdisc::build_disc(src.path(), disc, {}, error), 0) << error;
    test::write_wav(wav, CLIP_FIRST + CLIP_SECTORS + 75, CLIP_FIRST, CLIP_SECTORS);
  }
  // Runs qf from the command line; the audio log it wrote.
  std::string run(const std::string& disc_args, const std::string& keys, std::string* screen = nullptr) {
    fs::remove(log);
    const auto r = test::run_command(std::string(QF_EXECUTABLE) + " --headless --home " + home.path().string() + " " +
                                     disc_args + " --audio-log " + log.string() + " --keys \"" + keys + "\"");
    EXPECT_EQ(r.status, 0) << r.out;
    if (screen) *screen = r.out;
    std::ifstream in(log);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string with_wav() const { return "--disc " + disc.string() + " --audio " + wav.string(); }
};

// Into the contents and Enter on the clip.
constexpr const char* PLAY = "Enter c Enter Enter";

unsigned delivered(const std::string& log) {
  const auto at = log.rfind("delivered ");
  return at == std::string::npos ? 0 : static_cast<unsigned>(std::stoul(log.substr(at + 10)));
}

// The clip's first sector of samples lies at its sector of the BIN file, silence before it.
void expect_clip_at_its_sector(std::ifstream& bin) {
  std::vector<char> before(test::AUDIO_SECTOR), first(test::AUDIO_SECTOR);
  bin.seekg(static_cast<std::streamoff>(CLIP_FIRST - 1) * test::AUDIO_SECTOR);
  bin.read(before.data(), static_cast<std::streamsize>(before.size()));
  bin.read(first.data(), static_cast<std::streamsize>(first.size()));
  EXPECT_EQ(std::count(before.begin(), before.end(), '\0'), static_cast<long>(before.size()));
  for (std::size_t i = 0; i < first.size(); ++i)
    ASSERT_EQ(static_cast<std::uint8_t>(first[i]), test::pattern_byte(i)) << i;
}

TEST(AudioPlay, AClipPlaysItsSpanToTheEnd) {
  AudioDisc d;
  std::string screen;
  EXPECT_EQ(d.run(d.with_wav(), PLAY, &screen), "stop\nplay 4522 375\ndelivered 375\n");
  EXPECT_NE(screen.find("A reading of five seconds"), std::string::npos) << screen;
}

TEST(AudioPlay, EscapeStopsItWhereItIs) {
  AudioDisc d;
  // Escape two seconds (36 ticks) into the clip; the drive is stopped one second later.
  const std::string log = d.run(d.with_wav(), std::string(PLAY) + " @after 36 Esc");
  EXPECT_EQ(log.substr(0, log.rfind("delivered")), "stop\nplay 4522 375\nstop\n") << log;
  EXPECT_GE(delivered(log), 36u * 75 * 65536 / 1193180 + 1) << log;  // 148 sectors, and at least a tick more
  EXPECT_LE(delivered(log), 36u * 75 * 65536 / 1193180 + 76) << log;
  // Keys go on being answered after it: the entry is still there to play again.
  const std::string twice = d.run(d.with_wav(), std::string(PLAY) + " @after 36 Esc Enter @after 18 Esc");
  EXPECT_EQ(std::count(twice.begin(), twice.end(), '\n'), 8) << twice;
}

TEST(AudioPlay, RepeatingClipPlaysUntilEscape) {
  AudioDisc d("01023005.aur");
  // A minute: the clip's five seconds and its wait, eight and a half times over.
  const std::string log = d.run(d.with_wav(), std::string(PLAY) + " @after 1092 Esc");
  std::size_t plays = 0;
  for (std::size_t at = log.find("play 4522 375"); at != std::string::npos; at = log.find("play 4522 375", at + 1)) ++plays;
  EXPECT_GE(plays, 9u) << log;
  EXPECT_LE(plays, 11u) << log;
  EXPECT_EQ(log.substr(log.rfind("stop")), "stop\ndelivered " + std::to_string(delivered(log)) + "\n") << log;
}

TEST(AudioPlay, NoAudioTrackIsSilentAndTheProgramGoesOn) {
  AudioDisc d;
  std::string screen;
  // A folder disc without --audio; and a WAV too short for the clip.
  EXPECT_EQ(d.run("--disc " + d.disc.string(), PLAY, &screen), "stop\nplay 4522 375\nerror\n");
  EXPECT_NE(screen.find("A reading of five seconds"), std::string::npos) << screen;
  test::write_wav(d.wav, CLIP_FIRST - 1);
  EXPECT_EQ(d.run(d.with_wav(), PLAY), "stop\nplay 4522 375\nerror\n");
  // Part of the span on the track: it plays up to where the track ends.
  test::write_wav(d.wav, CLIP_FIRST + 100);
  EXPECT_EQ(d.run(d.with_wav(), PLAY), "stop\nplay 4522 375\ndelivered 100\n");
}

TEST(AudioPlay, ACueSheetCarriesItsAudioTrack) {
  AudioDisc d;
  // The builder lays audio/01023005.wav on the track at 01:02.3.
  test::write_wav(d.src.path() / "audio" / "01023005.wav", CLIP_SECTORS, 0, CLIP_SECTORS);
  const fs::path cue = d.out.path() / "disc.cue";
  const auto built = test::run_command(std::string(QFMKDISC_EXECUTABLE) + " " + d.src.path().string() + " " + cue.string());
  ASSERT_EQ(built.status, 0) << built.out;
  EXPECT_EQ(d.run("--disc " + cue.string(), PLAY), "stop\nplay 4522 375\ndelivered 375\n");

  // A cue sheet whose BIN file has another name than the cue, as ripping programs write them.
  const fs::path renamed = d.out.path() / "Reference Disc.cue";
  fs::copy_file(d.out.path() / "disc.bin", d.out.path() / "Reference Disc (Track 1).bin");
  {
    std::ifstream in(cue);
    std::ostringstream sheet;
    sheet << in.rdbuf();
    std::string text = sheet.str();
    text.replace(text.find("\"disc.bin\""), 10, "\"Reference Disc (Track 1).bin\"");
    std::ofstream(renamed) << text;
  }
  EXPECT_EQ(d.run("--disc '" + renamed.string() + "'", PLAY), "stop\nplay 4522 375\ndelivered 375\n");

  // The clip's samples lie at its sector of the BIN file, silence before it.
  std::ifstream bin(d.out.path() / "disc.bin", std::ios::binary);
  expect_clip_at_its_sector(bin);
  bin.seekg(0, std::ios::end);
  EXPECT_EQ(static_cast<std::uint64_t>(bin.tellg()), std::uint64_t{CLIP_FIRST + CLIP_SECTORS} * test::AUDIO_SECTOR);

  // A clip that the data track would overlap, or two clips that overlap, are refused by name.
  test::write_wav(d.src.path() / "audio" / "00030001.wav", 75);
  auto r = test::run_command(std::string(QFMKDISC_EXECUTABLE) + " " + d.src.path().string() + " " + cue.string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("00030001.wav: starts at sector 75, inside the data track"), std::string::npos) << r.out;
  fs::remove(d.src.path() / "audio" / "00030001.wav");
  test::write_wav(d.src.path() / "audio" / "01040001.wav", 75);
  r = test::run_command(std::string(QFMKDISC_EXECUTABLE) + " " + d.src.path().string() + " " + cue.string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("01040001.wav: starts before 01023005.wav has ended"), std::string::npos) << r.out;
}

// The audio first and the data track after it: the clip's sectors are the same places of the
// disc, now in track 1, and it plays its span as on a disc whose data comes first.
TEST(AudioPlay, TheAudioTrackBeforeTheData) {
  AudioDisc d;
  test::write_wav(d.src.path() / "audio" / "01023005.wav", CLIP_SECTORS, 0, CLIP_SECTORS);
  const fs::path cue = d.out.path() / "first.cue";
  const auto built = test::run_command(std::string(QFMKDISC_EXECUTABLE) + " " + d.src.path().string() + " " +
                                       cue.string() + " --audio-first");
  ASSERT_EQ(built.status, 0) << built.out;
  EXPECT_EQ(d.run("--disc " + cue.string(), PLAY), "stop\nplay 4522 375\ndelivered 375\n");
  const std::string log = d.run("--disc " + cue.string(), std::string(PLAY) + " @after 36 Esc");
  EXPECT_EQ(log.substr(0, log.rfind("delivered")), "stop\nplay 4522 375\nstop\n") << log;

  // The clip's samples at its sector, silence before it, and the data track after the clip
  // and its pregap.
  std::ifstream bin(d.out.path() / "first.bin", std::ios::binary);
  expect_clip_at_its_sector(bin);
  EXPECT_EQ(test::cue_track_start(cue, 2), CLIP_FIRST + CLIP_SECTORS + 150);
}

}  // namespace
}  // namespace qf
