// The host's sound output: the sectors of a clip reach SDL's output in order (SDL's disk
// driver writes what a sound card would play), stop ends a play at once, a machine without a
// sound device (or a program without its sound module) refuses the play, and a drive that
// cannot be read plays by itself. The terminal program plays a clip and goes on answering keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "platform/audio_track.h"
#include "platform/host/host_audio.h"
#include "tests/support/command.h"
#include "tests/support/lone_program.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav.h"
#include "tools/qfmkdisc/builder.h"

namespace qf::platform {
namespace {

namespace fs = std::filesystem;

std::string pattern(std::size_t bytes) {
  std::string s(bytes, '\0');
  for (std::size_t i = 0; i < bytes; ++i) s[i] = static_cast<char>(test::pattern_byte(i));
  return s;
}

// Waits (up to ten seconds) until the condition holds.
template <class F>
bool eventually(F f) {
  for (int i = 0; i < 1000 && !f(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return f();
}

struct DiskOutput {
  test::TempFolder t;
  fs::path raw = t.path() / "out.raw";
  DiskOutput() {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
  }
  ~DiskOutput() {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }
};

TEST(SoundOutput, TheClipsSectorsReachTheOutputInOrder) {
  DiskOutput d;
  const fs::path wav = d.t.path() / "track.wav";
  test::write_wav(wav, 200, 50, 40);
  std::string error;
  auto track = open_wav_audio(wav, error);
  ASSERT_TRUE(track) << error;
  SoundOutput out;
  ASSERT_TRUE(out.play(*track, 50, 40));
  ASSERT_TRUE(eventually([&] { return !out.feeding(); }));
  EXPECT_EQ(out.delivered(), 40u);
  // The output file grows with silence for as long as the device is open: read only what is
  // new each time, keeping enough of the old to find the clip across two reads.
  const std::string expected = pattern(40 * test::AUDIO_SECTOR);
  std::ifstream raw(d.raw, std::ios::binary);
  std::string seen;
  EXPECT_TRUE(eventually([&] {
    raw.clear();
    char buffer[1 << 16];
    while (raw.read(buffer, sizeof buffer) || raw.gcount() > 0) seen.append(buffer, static_cast<std::size_t>(raw.gcount()));
    if (seen.find(expected) != std::string::npos) return true;
    if (seen.size() > expected.size()) seen.erase(0, seen.size() - expected.size());
    return false;
  }));
  out.stop();

  // Beyond the track, or a span that starts past its end: nothing to play.
  EXPECT_FALSE(out.play(*track, 200, 10));
  EXPECT_TRUE(out.play(*track, 190, 75));
  ASSERT_TRUE(eventually([&] { return !out.feeding(); }));
  EXPECT_EQ(out.delivered(), 10u);
}

TEST(SoundOutput, StopEndsAPlayAtOnce) {
  DiskOutput d;
  const fs::path wav = d.t.path() / "track.wav";
  test::write_wav(wav, 75 * 60);
  std::string error;
  auto track = open_wav_audio(wav, error);
  ASSERT_TRUE(track) << error;
  SoundOutput out;
  ASSERT_TRUE(out.play(*track, 0, 75 * 60));
  ASSERT_TRUE(eventually([&] { return out.delivered() > 0; }));
  out.stop();
  EXPECT_FALSE(out.feeding());
  EXPECT_EQ(out.delivered(), 0u);
}

// No sound device: none that SDL can open, or no sound module to open one with.
struct NoSoundDevice {
  const char* why;
  bool module;  // the sound module is there, but SDL has no driver
};
constexpr NoSoundDevice NO_SOUND_DEVICE[] = {{"no sound driver", true}, {"no sound module", false}};

SoundOutput output_without_device(const NoSoundDevice& c) {
  if (c.module) setenv("SDL_AUDIODRIVER", "no-such-sound-driver", 1);
  return SoundOutput(c.module ? host_module_folders() : ModuleFolders{});
}

TEST(SoundOutput, WithoutASoundDeviceAPlayIsRefused) {
  test::TempFolder t;
  const fs::path wav = t.path() / "track.wav";
  test::write_wav(wav, 100, 0, 100);
  std::string error;
  auto track = open_wav_audio(wav, error);
  ASSERT_TRUE(track) << error;
  for (const NoSoundDevice& c : NO_SOUND_DEVICE) {
    SCOPED_TRACE(c.why);
    SoundOutput out = output_without_device(c);
    EXPECT_FALSE(out.play(*track, 0, 75));
    EXPECT_EQ(out.delivered(), 0u);
    // Refused for want of an output, which the program tells the user; sectors past the
    // track's end are refused for want of audio.
    EXPECT_TRUE(out.lacked_output());
    EXPECT_FALSE(out.play(*track, 5000, 75));
    EXPECT_FALSE(out.lacked_output());
    unsetenv("SDL_AUDIODRIVER");
  }
}

// A drive whose audio cannot be read digitally plays the rest of the clip itself, from where
// reading stopped; without a sound device it plays all of it; stop silences it.
class DriveTrack : public AudioTrack {
 public:
  explicit DriveTrack(std::uint32_t readable) : readable_(readable) {}
  std::uint32_t playable(std::uint32_t first, std::uint32_t count) override { return first < 1000 ? count : 0; }
  bool read(std::uint32_t first, std::uint32_t count, std::uint8_t* into) override {
    if (first + count > readable_) return false;
    std::fill(into, into + static_cast<std::size_t>(count) * CD_AUDIO_SECTOR, std::uint8_t{0});
    return true;
  }
  bool drive_play(std::uint32_t first, std::uint32_t count) override {
    played.emplace_back(first, count);
    return true;
  }
  void drive_stop() override { ++stops; }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> played;
  int stops = 0;

 private:
  std::uint32_t readable_;
};

TEST(SoundOutput, ADriveThatCannotBeReadPlaysTheClipItself) {
  {
    DiskOutput d;
    DriveTrack track(130);
    SoundOutput out;
    ASSERT_TRUE(out.play(track, 100, 75));
    ASSERT_TRUE(eventually([&] { return !out.feeding(); }));
    EXPECT_EQ(out.delivered(), 30u);
    EXPECT_EQ(track.played, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{130, 45}}));
    out.stop();
    EXPECT_EQ(track.stops, 1);
  }
  for (const NoSoundDevice& c : NO_SOUND_DEVICE) {
    SCOPED_TRACE(c.why);
    DriveTrack track(1000);
    SoundOutput out = output_without_device(c);
    EXPECT_TRUE(out.play(track, 100, 75));
    EXPECT_EQ(track.played, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{100, 75}}));
    out.stop();
    EXPECT_EQ(track.stops, 1);
    unsetenv("SDL_AUDIODRIVER");
  }
}

TEST(SoundOutput, WavFilesThatAreNoCdAudioAreRefused) {
  test::TempFolder t;
  std::string error;
  EXPECT_FALSE(open_wav_audio(t.write("text.wav", "not a wav"), error));
  EXPECT_NE(error.find("not a WAV file"), std::string::npos) << error;
  test::write_wav(t.path() / "mono.wav", 10);
  std::string bytes = t.read("mono.wav");
  bytes[22] = 1;  // one channel
  t.write("mono.wav", bytes);
  EXPECT_FALSE(open_wav_audio(t.path() / "mono.wav", error));
  EXPECT_NE(error.find("44.1 kHz 16-bit stereo"), std::string::npos) << error;
  EXPECT_FALSE(open_wav_audio(t.path() / "missing.wav", error));
}

// The terminal program as a person runs it, in tmux: with SDL's disk driver the clip's samples
// reach the output while the program answers keys; without a sound device the status line
// says so.
class Tmux {
 public:
  // Not leak-checked, as in the terminal tests: a program killed with its terminal would spin.
  explicit Tmux(const std::string& command) : name_("qfsound" + std::to_string(::getpid())) {
    test::run_command("tmux kill-session -t " + name_ + " 2>/dev/null");
    test::run_command("tmux new-session -d -s " + name_ + " -x 80 -y 25 \"env ASAN_OPTIONS=detect_leaks=0 TERM=xterm-256color LANG=C.UTF-8 " +
                      command + "; echo EXITED-\\$?; sleep 60\"");
  }
  ~Tmux() { test::run_command("tmux kill-session -t " + name_ + " 2>/dev/null"); }
  void keys(const std::string& k) { test::run_command("tmux send-keys -t " + name_ + " " + k); }
  std::string pane() { return test::run_command("tmux capture-pane -p -t " + name_).out; }
  bool wait_for(const std::string& text) {
    return eventually([&] { return pane().find(text) != std::string::npos; });
  }

 private:
  std::string name_;
};

struct TerminalAudioDisc {
  test::TempFolder src, out, home;
  fs::path disc = out.path() / "disc";
  fs::path wav = out.path() / "track.wav";
  TerminalAudioDisc() {
    src.write("disc.txt", "database: readings\n");
    src.write("readings/database.txt", "code: READ\ntitle: Readings\nkind: audio\n");
    src.write("readings/contents.txt", "Readings\n    audio: 00030001.aud | A reading of one second\n");
    std::string error;
    EXPECT_EQ(qfmkdisc::build_disc(src.path(), disc, {}, error), 0) << error;
    test::write_wav(wav, 200, 75, 75);  // 00:03.0 is sector 75
  }
  std::string command(const std::string& env, const std::string& program = QF_EXECUTABLE) const {
    return "env " + env + " " + program + " --disc " + disc.string() + " --audio " + wav.string() + " --home " +
           home.path().string();
  }
};

TEST(TerminalSound, AClipIsHeardWhileKeysAreAnswered) {
  if (test::run_command("command -v tmux").out.empty()) GTEST_SKIP() << "tmux is not installed";
  TerminalAudioDisc d;
  const fs::path raw = d.out.path() / "out.raw";
  Tmux t(d.command("SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=1 SDL_DISKAUDIOFILE=" + raw.string()));
  ASSERT_TRUE(t.wait_for("Welcome to Quillfinder")) << t.pane();
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for("Change/Exit")) << t.pane();
  t.keys("c");
  ASSERT_TRUE(t.wait_for("│ Readings")) << t.pane();
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for("A reading of one second")) << t.pane();
  t.keys("Enter");
  const std::string expected = pattern(75 * test::AUDIO_SECTOR);
  EXPECT_TRUE(eventually([&] { return qf::test::read_file(raw).find(expected) != std::string::npos; }));
  t.keys("Escape Escape Escape");
  EXPECT_TRUE(t.wait_for("Are you sure you want to exit?")) << t.pane();
  t.keys("y");
  EXPECT_TRUE(t.wait_for("EXITED-0")) << t.pane();
}

// Without a sound device the clip's time passes in silence, the status line saying why (once
// in a run), and the screen is as it was afterwards; the program goes on.
TEST(TerminalSound, WithoutASoundDeviceTheStatusLineSaysSoOnce) {
  if (test::run_command("command -v tmux").out.empty()) GTEST_SKIP() << "tmux is not installed";
  const test::LoneProgram lone;  // no sound module beside it
  const std::string note = "No sound device: the clip plays in silence";
  for (const bool module : {true, false}) {
    SCOPED_TRACE(module ? "no sound driver" : "no sound module");
    TerminalAudioDisc d;
    Tmux t(module ? d.command("SDL_AUDIODRIVER=no-such-sound-driver") : d.command("LANG=C.UTF-8", lone.path()));
    ASSERT_TRUE(t.wait_for("Welcome to Quillfinder")) << t.pane();
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("Change/Exit")) << t.pane();
    t.keys("c Enter");
    ASSERT_TRUE(t.wait_for("A reading of one second")) << t.pane();
    const std::string before = t.pane();
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for(note)) << t.pane();
    // The clip's wait (its second and one more) over, the status line is as it was.
    EXPECT_TRUE(eventually([&] { return t.pane() == before; })) << t.pane();
    // The next clip is silent without a word.
    t.keys("Enter");
    for (int i = 0; i < 25; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      EXPECT_EQ(t.pane().find(note), std::string::npos) << t.pane();
    }
    t.keys("Escape Escape");
    EXPECT_TRUE(t.wait_for("Are you sure you want to exit?")) << t.pane();
    t.keys("y");
    EXPECT_TRUE(t.wait_for("EXITED-0")) << t.pane();
  }
}

}  // namespace
}  // namespace qf::platform
