// The CD-ROM extension: the drive list, the audio request header, audio clips with their sector
// arithmetic and waits, and the dialogs for a disc or file that cannot be opened.
#include <gtest/gtest.h>

#include "disc/cd_rom.h"
#include "disc/disc_dialogs.h"
#include "format/cp437.h"
#include "shell/headless_runner.h"
#include "tests/support/program_fixture.h"

namespace qf {
namespace {

void play_clip(Program& p, std::string_view name) { play_audio_clip(p, p.platform.cdrom, p.disc, name); }

struct Cd : test::ProgramFixture {
  explicit Cd(const std::string& letters = "DE") {
    machine.cdrom.letters = letters;
    int number = 0;
    find_cd_drives(p().platform.cdrom, p().disc, number);
    p().disc.disc_drive_number = number;
  }
  std::vector<AudioRequest> requests() const {
    std::vector<AudioRequest> out;
    for (const auto& r : machine.cdrom.requests) out.push_back(AudioRequest::from_bytes(r.bytes));
    return out;
  }
  double seconds() const { return static_cast<double>(machine.clock.elapsed()) / 18.2; }
};

TEST(CdRom, DriveListAndLookup) {
  Cd cd("DE");
  EXPECT_EQ(cd.p().disc.disc_drive_number, 3);
  EXPECT_EQ(cd.p().disc.cd_drive_letters, "DE");
  int position = -1;
  EXPECT_EQ(is_cd_drive(cd.p().disc, 'E', position), 1);
  EXPECT_EQ(position, 1);
  EXPECT_EQ(is_cd_drive(cd.p().disc, 'd', position), 1);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(is_cd_drive(cd.p().disc, 'F', position), 0);
  EXPECT_EQ(extension_version(cd.p().platform.cdrom), 0x0200);

  Cd none("");
  EXPECT_EQ(none.p().disc.disc_drive_number, -1);
  EXPECT_EQ(is_cd_drive(none.p().disc, 'D', position), 0);
}

TEST(CdRom, RequestHeaderBytes) {
  AudioRequest r;
  r.subunit = 2;
  r.command = AUDIO_PLAY;
  r.addressing = ADDRESS_HSG;
  r.first_sector = 0x01020304;
  r.sector_count = 375;
  const platform::AudioRequestBytes b = r.bytes();
  const platform::AudioRequestBytes expected{22, 2, 0x84, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 3, 2, 1, 0x77, 1, 0, 0};
  EXPECT_EQ(b, expected);
  EXPECT_EQ(AudioRequest::from_bytes(b).first_sector, 0x01020304u);
}

TEST(CdRom, DriverErrorIsReportedAs21) {
  Cd cd;
  EXPECT_EQ(send_audio_request(cd.p().platform.cdrom, 0, 100, 75, ADDRESS_HSG), 0);
  cd.machine.cdrom.status_to_report = 0x8103;
  EXPECT_EQ(send_audio_request(cd.p().platform.cdrom, 1, 100, 75, ADDRESS_HSG), AUDIO_ERROR);
  ASSERT_EQ(cd.machine.cdrom.requests.size(), 2u);
  EXPECT_EQ(cd.machine.cdrom.requests[1].drive_index, 1);
}

TEST(CdRom, ClipStartsAtItsSectorAndWaitsItsLength) {
  Cd cd;
  cd.p().disc.disc_drive_index = 1;
  play_clip(cd.p(), "01023005.aud");
  const auto rq = cd.requests();
  ASSERT_EQ(rq.size(), 2u);
  // A stop first, in Red Book addressing, then the play in HSG sectors.
  EXPECT_EQ(rq[0].command, AUDIO_STOP);
  EXPECT_EQ(rq[0].addressing, ADDRESS_RED_BOOK);
  EXPECT_EQ(rq[0].sector_count, 0u);
  EXPECT_EQ(rq[1].command, AUDIO_PLAY);
  EXPECT_EQ(rq[1].addressing, ADDRESS_HSG);
  EXPECT_EQ(rq[1].first_sector, static_cast<std::uint32_t>(62.3 * 75) - 150);  // 4672 - 150
  EXPECT_EQ(rq[1].sector_count, 375u);
  for (const auto& r : cd.machine.cdrom.requests) EXPECT_EQ(r.drive_index, 1);
  // Six whole seconds of the clock pass (the first of them may be partial).
  EXPECT_GT(cd.seconds(), 5.0);
  EXPECT_LT(cd.seconds(), 6.2);
}

TEST(CdRom, EscapeStopsTheClipAfterOneMoreSecond) {
  Cd cd;
  cd.keys("@ahead Esc");
  play_clip(cd.p(), "00100010.AUD");
  const auto rq = cd.requests();
  ASSERT_EQ(rq.size(), 3u);
  EXPECT_EQ(rq[2].command, AUDIO_STOP);
  EXPECT_LT(cd.seconds(), 2.2);
}

TEST(CdRom, ClipKinds) {
  struct Case {
    const char* name;
    std::size_t requests;
    double min_seconds;
  } cases[] = {
      {"00100002.aud", 2, 2.0},   // plays, waits 3 seconds
      {"00100002.xyz", 0, 2.0},   // another kind plays nothing but still waits
      {"0010A002.aud", 0, 0.0},   // not a place on the track
      {"00100002", 0, 0.0},       // no dot
      {"001", 0, 0.0},
  };
  for (const Case& c : cases) {
    Cd cd;
    play_clip(cd.p(), c.name);
    EXPECT_EQ(cd.requests().size(), c.requests) << c.name;
    EXPECT_GE(cd.seconds(), c.min_seconds) << c.name;
  }
}

TEST(CdRom, RepeatingClipPlaysAgainUntilEscape) {
  Cd cd;
  // Other keys are read and dropped; Escape comes after 100 seconds (1820 ticks).
  cd.keys("@ahead x @after 1820 Esc");
  play_clip(cd.p(), "00100001.aur");
  // Each pass is a stop and a play of the clip (2 seconds a pass with its wait); Escape stops it.
  const auto rq = cd.requests();
  ASSERT_GE(rq.size(), 2u * 45);
  EXPECT_LE(rq.size(), 2u * 51 + 1);
  EXPECT_EQ(rq.size() % 2, 1u);
  EXPECT_EQ(rq.back().command, AUDIO_STOP);
  EXPECT_EQ(rq[rq.size() - 2].command, AUDIO_PLAY);
  EXPECT_EQ(cd.machine.keyboard.keys_left(), 0u);
  EXPECT_GT(cd.seconds(), 100.0);
  EXPECT_LT(cd.seconds(), 104.0);

  Cd esc;
  esc.keys("@ahead Esc");
  play_clip(esc.p(), "00100001.AUR");
  EXPECT_EQ(esc.requests().size(), 3u);

  // Without Escape it goes on until the run ends.
  Cd endless;
  endless.keys("@ahead x");
  EXPECT_THROW(play_clip(endless.p(), "00100001.aur"), platform::RunEnded);
  EXPECT_GT(endless.requests().size(), 2u * 1000);
}

TEST(CdRom, WaitSeconds) {
  struct Case {
    int seconds;
    bool no_escape;
    WaitResult result;
    std::size_t keys_left;
  } cases[] = {
      {3, false, WaitResult::escaped, 0},  // Escape ends it
      {3, true, WaitResult::elapsed, 1},   // keys are left alone
      {1, false, WaitResult::elapsed, 1},  // one second is never shortened
  };
  for (const Case& c : cases) {
    Cd cd;
    cd.keys("@ahead Esc");
    EXPECT_EQ(wait_seconds(cd.p(), c.seconds, c.no_escape), c.result) << c.seconds << c.no_escape;
    EXPECT_EQ(cd.machine.keyboard.keys_left(), c.keys_left) << c.seconds << c.no_escape;
    if (c.result == WaitResult::elapsed) {
      EXPECT_GT(cd.seconds(), c.seconds - 1.0);
    }
  }
}

std::string cells(const test::ProgramFixture& f, int r, int c, int n) {
  std::string out;
  for (int i = c; i < c + n; ++i) out += platform::cp437_to_utf8(static_cast<std::uint8_t>(f.ch(r, i)));
  return out;
}

TEST(DiscDialogs, CannotOpenFileShowsTheFirst25CharactersCentred) {
  test::ProgramFixture f;
  f.keys("x");
  show_cannot_open_file(f.p(), "\\QF\\GEN0\\GEN00001.TXT-and-then-some-more");
  const std::string line = " Cannot open file: \\QF\\GEN0\\GEN00001.TXT-and ";
  ASSERT_EQ(line.size(), 45u);
  EXPECT_EQ(cells(f, 9, 17, 45), line);
  EXPECT_EQ(f.attr(9, 17), 79);
  EXPECT_EQ(cells(f, 10, 9, 56), " Possible reasons:  CD-ROM drive not properly installed ");
  EXPECT_EQ(f.attr(10, 9), 49);
  EXPECT_EQ(cells(f, 11, 9, 56), " or recognized; config.sys has files= set too low.      ");
  EXPECT_EQ(f.machine.keyboard.keys_left(), 0u);
}

TEST(DiscDialogs, CannotFindDatabaseEndsTheProgram) {
  test::TempFolder home, disc;
  disc.write("MENUTEXT.IDX", "");
  HeadlessSession s(home.path(), {disc.path()});
  s.run("Enter @screen Enter");
  ASSERT_EQ(s.snapshots().size(), 1u);
  EXPECT_NE(s.snapshots()[0].find(" Cannot find database. "), std::string::npos);
  EXPECT_NE(s.snapshots()[0].find(" Is your CD-ROM drive properly installed? "), std::string::npos);
  EXPECT_NE(s.snapshots()[0].find("     Quillfinder exiting now..        "), std::string::npos);
  EXPECT_FALSE(s.ended_by_script());
  EXPECT_NE(s.screen_text().find("Quillfinder -- Search in Seconds"), std::string::npos);
}

}  // namespace
}  // namespace qf
