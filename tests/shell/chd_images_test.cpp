// A disc as a CHD image that chdman createcd made of its cue sheet, as a user meets it: the
// screens of the sheet and of the folder, cell for cell with their attributes; the same listing
// from qf list; the same clip, sample for sample; a damaged image that says why; and the
// decompressors loaded only by a run that opens a packed CHD.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/disc_drives.h"
#include "shell/headless_runner.h"
#include "tests/support/chd_disc.h"
#include "tests/support/chd_writer.h"
#include "tests/support/command.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav.h"

namespace qf {
namespace {

namespace fs = std::filesystem;

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The screen, text and attributes, where each walk stops: the welcome, the databases, the
// contents, a search with its count, the document found.
std::vector<std::string> screens(const fs::path& home, const platform::DiscSource& disc) {
  std::vector<std::string> out;
  for (const char* keys : {"", "Enter", "Enter Enter c Enter", "Enter Enter Enter Enter shepherd Enter",
                           "Enter Enter Enter Enter shepherd Enter F10"}) {
    HeadlessSession s(home, std::vector<platform::DiscSource>{disc});
    s.run(keys);
    out.push_back(s.screen_text() + s.attrs_hex());
  }
  return out;
}

std::string qf(const std::string& args) {
  const test::CommandRun r = test::run_command(std::string(QF_EXECUTABLE) + " " + args);
  return std::to_string(r.status) + ": " + r.out;
}

TEST(ChdImages, TheScreensOfTheCueSheetAndOfTheFolder) {
  const test::ChdDisc disc;
  const test::TempFolder home;
  const std::vector<std::string> expected = screens(home.path(), test::image_source(disc.folder));
  ASSERT_EQ(expected.size(), 5u);
  EXPECT_TRUE(has(expected[1], "The Holy Bible") && has(expected[1], "Readings")) << expected[1];
  EXPECT_TRUE(has(expected[2], "Genesis 1") && has(expected[2], "Psalm 23")) << expected[2];
  EXPECT_TRUE(has(expected[3], "shepherd______________________           1         1")) << expected[3];
  EXPECT_TRUE(has(expected[4], "The LORD is my shepherd; I shall not want.")) << expected[4];
  for (const fs::path& image : {disc.cue, disc.chd(), disc.chd("cdzl"), disc.chd("none")})
    EXPECT_EQ(screens(home.path(), test::image_source(image)), expected) << image;
}

TEST(ChdImages, TheListingAndTheClipOfTheCueSheet) {
  const test::ChdDisc disc;
  const test::TempFolder home;
  const fs::path chd = disc.chd();
  const std::string listing = qf("list --disc " + disc.cue.string());
  EXPECT_TRUE(has(listing, "0: ") && has(listing, "Psalm 23") && has(listing, "A reading of two seconds")) << listing;
  EXPECT_EQ(qf("list --disc " + chd.string()), listing);

  // The clip from the contents of the readings, from the CHD itself and as a folder's audio.
  const fs::path log = home.path() / "audio.log";
  const std::string play = " --audio-log " + log.string() + " --keys \"Enter Down Enter c Enter Enter\"";
  for (const std::string& disc_args :
       {"--disc " + disc.cue.string(), "--disc " + chd.string(), "--disc " + disc.folder.string() + " --audio " + chd.string()}) {
    fs::remove(log);
    const std::string screen = qf("--headless --home " + home.path().string() + " " + disc_args + play);
    EXPECT_TRUE(has(screen, "A reading of two seconds")) << disc_args << "\n" << screen;
    EXPECT_EQ(test::read_file(log), "stop\nplay 450 150\ndelivered 150\n") << disc_args;
  }
  // Its samples are those of its WAV file, little-endian as the BIN holds them.
  std::string pattern(std::size_t{test::ChdDisc::CLIP_SECTORS} * test::AUDIO_SECTOR, '\0');
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>(test::pattern_byte(i));
  for (const char* codecs : {"", "cdfl", "cdzl"}) {
    std::string error;
    const auto audio = platform::open_disc_audio(test::image_source(disc.chd(codecs)), error);
    ASSERT_TRUE(audio) << error;
    std::string samples(pattern.size(), '\0');
    ASSERT_EQ(audio->playable(test::ChdDisc::CLIP_FIRST, test::ChdDisc::CLIP_SECTORS), test::ChdDisc::CLIP_SECTORS);
    ASSERT_TRUE(audio->read(test::ChdDisc::CLIP_FIRST, test::ChdDisc::CLIP_SECTORS,
                            reinterpret_cast<std::uint8_t*>(samples.data())));
    EXPECT_TRUE(samples == pattern) << codecs;
  }
}

TEST(ChdImages, ADamagedImageSaysWhy) {
  const test::ChdDisc disc;
  const test::TempFolder t;
  const std::string made = test::read_file(disc.chd());
  // Cut short: the map, at its end, is gone.
  const fs::path cut = t.write("cut.chd", made.substr(0, made.size() / 2));
  EXPECT_EQ(qf("list --disc " + cut.string()), "2: qf list: cut.chd: its hunk map goes past the end of the file\n");
  // A parent's child.
  std::string child = made;
  child[104] = '\x5a';
  EXPECT_EQ(qf("list --disc " + t.write("child.chd", child).string()),
            "2: qf list: child.chd needs its parent CHD, which is not read: make it whole with chdman copy -i child.chd "
            "-ip PARENT.chd -o WHOLE.chd\n");
  // Hunks that do not match their check, from the volume's descriptors on (sector 16, hunk 2):
  // the first that is read is named.
  test::ChdTrackBytes data{"MODE1_RAW", test::read_file(disc.t.path() / "disc.bin")};
  test::ChdWriteOptions options;
  options.edit_map = [](std::vector<test::ChdMapEntry>& map) {
    for (std::size_t h = 2; h < map.size(); ++h) map[h].crc ^= 0x0101;
  };
  const fs::path damaged = t.write("damaged.chd", test::write_chd({data}, options).bytes);
  EXPECT_EQ(qf("list --disc " + damaged.string()),
            "2: qf list: damaged.chd: hunk 2 is damaged: its bytes do not match their check\n");
}

// The libraries and modules a run loaded, as the dynamic loader tells them.
std::string loaded_by(const fs::path& home, const std::string& disc_args) {
  return test::run_command("LD_DEBUG=files " + std::string(QF_EXECUTABLE) + " --headless --home '" + home.string() + "' " +
                           disc_args + " --keys 'Enter Enter c Enter' 2>&1 >/dev/null | grep -o 'file=[^ ]*'")
      .out;
}

TEST(ChdImages, TheDecompressorsLoadOnlyForAPackedImage) {
  const test::ChdDisc disc;
  const test::TempFolder home;
  const std::vector<std::string> decompressors = {"qf-chd-codecs.so", "liblzma", "libFLAC", "libzstd"};
  for (const fs::path& disc_path : {disc.cue, disc.chd("none")}) {
    const std::string loaded = loaded_by(home.path(), "--disc " + disc_path.string());
    for (const std::string& l : decompressors) EXPECT_FALSE(has(loaded, l)) << disc_path << ": " << l << " in\n" << loaded;
  }
  const std::string loaded = loaded_by(home.path(), "--disc " + disc.chd().string());
  for (const std::string& l : decompressors) EXPECT_TRUE(has(loaded, l)) << l << " not in\n" << loaded;
}

}  // namespace
}  // namespace qf
