// A disc as users have it: a folder whose help and message files are named `helptext.` and
// `msgtext.`, and the same disc as an ISO 9660 image and as a cue sheet with its BIN file (its
// data track first, or after the audio), made by the disc builder and read as they are, without
// mounting.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/disc_drives.h"
#include "shell/headless_runner.h"
#include "tests/support/command.h"
#include "tests/support/cue_image.h"
#include "tests/support/iso_writer.h"
#include "tests/support/screen_walk.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav.h"
#include "tools/qfmkdisc/builder.h"

namespace qf {
namespace {

namespace fs = std::filesystem;

bool has(const std::string& screen, std::string_view text) { return screen.find(text) != std::string::npos; }

void write_source(const test::TempFolder& src) {
  src.write("disc.txt", "title: Image test disc\ndatabase: bible\n");
  test::write_walk_database(src);
  src.write("help.txt", "@topic 0 welcome\nHelp from the image test disc\n");
  src.write("messages.txt", "@welcome\nWelcome to the image test disc\n@banner\n  Image test\n@exit\nGoodbye from the images\n");
  src.write("disclaim.txt", "Given as it is.\n");
}

TEST(DiscNames, HelpAndMessageFilesNamedWithTheirEmptyExtension) {
  test::TempFolder src, out, home;
  write_source(src);
  const fs::path disc = out.path() / "disc";
  std::string error;
  ASSERT_EQ(qfmkdisc::build_disc(src.path(), disc, {}, error), 0) << error;
  fs::rename(disc / "helptext", disc / "helptext.");
  fs::rename(disc / "msgtext", disc / "MSGTEXT.");
  HeadlessSession s(home.path(), {disc});
  s.run("@screen F1 @screen Esc Esc");
  ASSERT_EQ(s.snapshots().size(), 2u);
  EXPECT_TRUE(has(s.snapshots()[0], "Welcome to the image test disc")) << s.snapshots()[0];
  EXPECT_TRUE(has(s.snapshots()[1], "  Help from the image test disc")) << s.snapshots()[1];
  EXPECT_FALSE(has(s.snapshots()[1], "Helptext file not found"));
  EXPECT_TRUE(has(s.screen_text(), "Goodbye from the images"));
}

TEST(DiscImages, IsoAndCueShowTheScreensOfTheFolder) {
  test::TempFolder src, out, home;
  write_source(src);
  const fs::path folder = out.path() / "disc", iso = out.path() / "disc.iso", cue = out.path() / "disc.cue";
  for (const fs::path& target : {folder, iso, cue}) {
    const auto r = test::run_command(std::string(QFMKDISC_EXECUTABLE) + " " + src.path().string() + " " + target.string());
    ASSERT_EQ(r.status, 0) << r.out;
  }
  EXPECT_TRUE(fs::exists(out.path() / "disc.bin"));
  EXPECT_FALSE(fs::exists(out.path() / "disc.iso.folder"));
  EXPECT_FALSE(fs::exists(out.path() / "disc.cue.folder"));

  const auto expected = test::walk_screens(home.path(), folder);
  ASSERT_EQ(expected.size(), 12u);
  EXPECT_TRUE(has(expected[0], "Welcome to the image test disc"));
  EXPECT_TRUE(has(expected[1], "Help from the image test disc"));
  EXPECT_TRUE(has(expected[5], "shepherd______________________           1         1")) << expected[5];
  EXPECT_TRUE(has(expected[6], "The LORD is my shepherd")) << expected[6];
  EXPECT_TRUE(has(expected[9], "In the beginning God created")) << expected[9];
  EXPECT_TRUE(has(expected[10], "Exodus    40")) << expected[10];
  EXPECT_TRUE(has(expected[11], "Goodbye from the images"));
  for (const fs::path& image : {iso, cue}) {
    const auto screens = test::walk_screens(home.path(), image);
    ASSERT_EQ(screens.size(), expected.size()) << image;
    for (std::size_t i = 0; i < screens.size(); ++i) EXPECT_EQ(screens[i], expected[i]) << image << " screen " << i;
  }

  // A plain ISO 9660 image, without Rock Ridge or Joliet names, reads the same.
  const fs::path plain = out.path() / "plain.iso";
  ASSERT_EQ(test::run_command("xorriso -report_about FAILURE -rockridge off -joliet off -outdev " + plain.string() +
                              " -map " + folder.string() + " / >/dev/null 2>&1")
                .status,
            0);
  EXPECT_EQ(test::walk_screens(home.path(), plain), expected);

  // From the command line.
  const auto r = test::run_command(std::string(QF_EXECUTABLE) + " --headless --home " + home.path().string() +
                                   " --disc " + iso.string() + " --keys Enter");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(has(r.out, "Given as it is.")) << r.out;
}

// A disc whose audio comes first and whose data track follows it: as the builder masters it (the
// volume's extents counted from the disc's start, as on a later session) and as a plain image
// laid into track 2 (counted from the track's start).
TEST(DiscImages, ADataTrackAfterTheAudioShowsTheScreensOfTheFolder) {
  test::TempFolder src, out, home;
  write_source(src);
  test::write_wav(src.path() / "audio" / "00020005.wav", 375);
  const fs::path folder = out.path() / "disc", iso = out.path() / "disc.iso", cue = out.path() / "disc.cue";
  for (const std::string& target : {folder.string(), iso.string(), cue.string() + " --audio-first"}) {
    const auto r = test::run_command(std::string(QFMKDISC_EXECUTABLE) + " " + src.path().string() + " " + target);
    ASSERT_EQ(r.status, 0) << r.out;
  }
  EXPECT_EQ(test::cue_track_start(cue, 1), 0u);
  EXPECT_EQ(test::cue_track_start(cue, 2), 375u + 150);
  const fs::path track_2 = out.path() / "track-2.cue";
  test::write_cue_with_image_in_track_2(iso, 600, track_2);

  const auto expected = test::walk_screens(home.path(), folder);
  ASSERT_EQ(expected.size(), 12u);
  EXPECT_TRUE(has(expected[6], "The LORD is my shepherd")) << expected[6];
  for (const fs::path& image : {cue, track_2}) {
    const auto screens = test::walk_screens(home.path(), image);
    ASSERT_EQ(screens.size(), expected.size()) << image;
    for (std::size_t i = 0; i < screens.size(); ++i) EXPECT_EQ(screens[i], expected[i]) << image << " screen " << i;
  }

  // Refused: the audio first without audio, or in anything but a cue sheet.
  test::TempFolder silent;
  write_source(silent);
  auto r = test::run_command(std::string(QFMKDISC_EXECUTABLE) + " " + silent.path().string() + " " +
                             (out.path() / "silent.cue").string() + " --audio-first");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.out, "the audio goes first only on a disc with WAV files in")) << r.out;
  r = test::run_command(std::string(QFMKDISC_EXECUTABLE) + " " + src.path().string() + " " +
                        (out.path() / "first.iso").string() + " --audio-first");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(has(r.out, "make a cue sheet image: OUTPUT.cue")) << r.out;
}

// The layouts a disc comes in besides its folder, as the builder writes them: an .iso, a cue
// sheet with one BIN file, the dump layout (a BIN file a track) with MODE1/2352 and with
// MODE2/2352 data, and a dump with the audio first.
std::vector<fs::path> build_images(const fs::path& source, const fs::path& out) {
  const std::vector<std::pair<std::string, std::string>> layouts = {
      {"disc.iso", ""},
      {"one-bin.cue", ""},
      {"dump.cue", " --bin-per-track"},
      {"dump-mode2.cue", " --bin-per-track --mode2"},
      {"audio-first.cue", " --bin-per-track --audio-first"},
  };
  std::vector<fs::path> images;
  for (const auto& [name, options] : layouts) {
    images.push_back(out / name);
    const auto r = test::run_command(std::string(QFMKDISC_EXECUTABLE) + " " + source.string() + " " +
                                     images.back().string() + options);
    EXPECT_EQ(r.status, 0) << name << ": " << r.out;
  }
  return images;
}

// A clip's samples as the disc's audio track hands them to the sound output.
std::string clip_samples(const platform::DiscSource& disc, std::uint32_t first, std::uint32_t count) {
  std::string error;
  const auto audio = platform::open_disc_audio(disc, error);
  std::string samples(std::size_t{count} * test::AUDIO_SECTOR, '\0');
  if (!audio || audio->playable(first, count) != count ||
      !audio->read(first, count, reinterpret_cast<std::uint8_t*>(samples.data())))
    return "<no clip: " + error + ">";
  return samples;
}

platform::DiscSource source_of(const fs::path& disc, const fs::path& audio = {}) {
  std::string error;
  auto d = platform::disc_source(disc, error);
  EXPECT_TRUE(d) << error;
  if (d) d->audio = audio;
  return d.value_or(platform::DiscSource{});
}

TEST(DiscImages, EveryLayoutShowsTheScreensOfTheFolderAndPlaysTheSameClip) {
  test::TempFolder src, out, home;
  write_source(src);
  // A clip of five seconds at 01:02.3 of the disc (sector 4522), its samples a pattern.
  constexpr std::uint32_t CLIP_FIRST = 4522, CLIP_SECTORS = 375;
  test::write_wav(src.path() / "audio" / "01023005.wav", CLIP_SECTORS, 0, CLIP_SECTORS);
  const fs::path folder = out.path() / "disc";
  std::string error;
  ASSERT_EQ(qfmkdisc::build_disc(src.path(), folder, {}, error), 0) << error;
  const std::vector<fs::path> images = build_images(src.path(), out.path());
  EXPECT_TRUE(fs::exists(out.path() / "dump (Track 1).bin") && fs::exists(out.path() / "dump (Track 2).bin"));
  EXPECT_EQ(test::read_file(out.path() / "dump-mode2.cue"),
            "FILE \"dump-mode2 (Track 1).bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
            "FILE \"dump-mode2 (Track 2).bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n");

  const auto expected = test::walk_screens(home.path(), folder);
  ASSERT_EQ(expected.size(), 12u);
  EXPECT_TRUE(has(expected[6], "The LORD is my shepherd")) << expected[6];
  std::string pattern(std::size_t{CLIP_SECTORS} * test::AUDIO_SECTOR, '\0');
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>(test::pattern_byte(i));
  EXPECT_EQ(clip_samples(source_of(folder, src.path() / "audio" / "01023005.wav"), 0, CLIP_SECTORS), pattern);
  for (const fs::path& image : images) {
    EXPECT_EQ(test::walk_screens(home.path(), image), expected) << image;
    if (image.extension() == ".cue") {
      EXPECT_TRUE(clip_samples(source_of(image), CLIP_FIRST, CLIP_SECTORS) == pattern) << image;
    }
  }
}

// The demo disc in every layout: welcome, the database list, a search, the titles, a document,
// its end, and the clips of its readings.
TEST(DiscImages, TheDemoDiscInEveryLayout) {
  const fs::path demo = fs::path(QF_BINARY_DIR) / "demo-disc";
  const fs::path demo_source = fs::path(QF_BINARY_DIR) / "demo-disc.source";
  if (!fs::exists(demo / "MENUTEXT.DAT") || !fs::exists(demo_source / "audio")) GTEST_SKIP() << "no demo disc at " << demo;
  test::TempFolder out, home;
  const std::vector<fs::path> images = build_images(demo_source, out.path());
  constexpr const char* DEMO_WALK = "@screen Enter Enter @screen Enter @screen Enter @screen shepherd Enter @screen "
                                    "F10 @screen Enter @screen End @screen Esc Esc Esc c @screen Alt-X y";
  auto demo_walk = [&](const fs::path& disc) {
    HeadlessSession s(home.path(), {disc});
    s.run(DEMO_WALK);
    std::vector<std::string> screens = s.snapshots();
    screens.push_back(s.screen_text());
    return screens;
  };
  const auto expected = demo_walk(demo);
  ASSERT_EQ(expected.size(), 10u);
  EXPECT_TRUE(has(expected[4], "shepherd______________________          47        47")) << expected[4];
  EXPECT_TRUE(has(expected[5], "Psalms 23")) << expected[5];
  EXPECT_TRUE(has(expected[7], "<< END OF TEXT >>")) << expected[7];

  // Each reading of the audio folder (MMSSTDDD.wav) is a clip at its place of the disc.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> clips;
  for (const auto& wav : fs::directory_iterator(demo_source / "audio")) {
    const std::string n = wav.path().stem().string();
    const std::uint32_t tenths = static_cast<std::uint32_t>(std::stoi(n.substr(0, 2)) * 600 + std::stoi(n.substr(2, 2)) * 10 +
                                                            std::stoi(n.substr(4, 1)));
    clips.emplace_back(tenths * 75 / 10 - 150, static_cast<std::uint32_t>(std::stoi(n.substr(5)) * 75));
  }
  ASSERT_FALSE(clips.empty());
  const platform::DiscSource with_audio = source_of(demo, fs::path(QF_BINARY_DIR) / "demo-disc.cue");
  for (const fs::path& image : images) {
    EXPECT_EQ(demo_walk(image), expected) << image;
    if (image.extension() != ".cue") continue;
    for (const auto& [first, count] : clips)
      EXPECT_TRUE(clip_samples(source_of(image), first, count) == clip_samples(with_audio, first, count))
          << image << " sector " << first;
  }
}

std::string qf_list(const fs::path& disc) {
  return test::run_command("timeout 20 " + std::string(QF_EXECUTABLE) + " list --disc '" + disc.string() + "'").out;
}

// The reason and the notes on the not-a-disc screen: its rows from 16 on, each trimmed, joined
// by blanks.
std::string reason_rows(HeadlessSession& s) {
  std::string out;
  for (int row = 16; row < 25; ++row) {
    std::string r = s.row_text(row);
    r.erase(0, r.find_first_not_of(' '));
    r.erase(r.find_last_not_of(' ') + 1);
    if (!r.empty()) out += (out.empty() ? "" : " ") + r;
  }
  return out;
}

// A dump as collections hold it and as it moves between machines: an ISO named .img, BIN files
// in another case than the sheet writes them, FILE lines with a Windows path, the audio BIN
// missing, the data BIN given without its sheet, raw sectors without any sheet. Each shows the
// screens of the folder and lists the same, and says once what it read otherwise.
TEST(DiscImages, DumpsAsCollectionsHoldThemShowTheScreensOfTheFolder) {
  test::TempFolder src, out, home;
  write_source(src);
  test::write_wav(src.path() / "audio" / "01023005.wav", 375, 0, 375);
  const fs::path folder = out.path() / "disc";
  std::string error;
  ASSERT_EQ(qfmkdisc::build_disc(src.path(), folder, {}, error), 0) << error;
  const std::vector<fs::path> built = build_images(src.path(), out.path());
  const fs::path iso = built[0], dump = built[2];
  const std::string sheet = test::read_file(dump);
  auto form = [&](const std::string& name) {
    const fs::path f = out.path() / name;
    fs::create_directories(f);
    return f;
  };
  auto copy = [](const fs::path& from, const fs::path& to) { fs::copy_file(from, to, fs::copy_options::overwrite_existing); };
  const fs::path data_bin = out.path() / "dump (Track 1).bin", audio_bin = out.path() / "dump (Track 2).bin";

  const fs::path img = form("img") / "disc.img";
  copy(iso, img);
  const fs::path bare = form("bare") / "disc";
  copy(iso, bare);
  const fs::path cased = form("case") / "dump.cue";
  copy(dump, cased);
  copy(data_bin, cased.parent_path() / "DUMP (TRACK 1).BIN");
  copy(audio_bin, cased.parent_path() / "Dump (track 2).bin");
  std::string windows_sheet = sheet;
  for (std::size_t at = 0; (at = windows_sheet.find("FILE \"", at)) != std::string::npos; at += 6)
    windows_sheet.insert(at + 6, "C:\\Dumps\\");
  const fs::path windows = form("windows") / "dump.cue";
  std::ofstream(windows) << windows_sheet;
  copy(data_bin, windows.parent_path() / data_bin.filename());
  copy(audio_bin, windows.parent_path() / audio_bin.filename());
  const fs::path no_audio = form("no-audio") / "dump.cue";
  copy(dump, no_audio);
  copy(data_bin, no_audio.parent_path() / data_bin.filename());
  const fs::path alone = form("alone") / data_bin.filename();
  copy(dump, alone.parent_path() / "dump.cue");
  copy(data_bin, alone);
  copy(audio_bin, alone.parent_path() / audio_bin.filename());
  const fs::path raw = form("raw") / "data.bin", raw2 = form("raw2") / "data";
  copy(data_bin, raw);
  copy(out.path() / "dump-mode2 (Track 1).bin", raw2);

  const auto expected = test::walk_screens(home.path(), folder);
  ASSERT_EQ(expected.size(), 12u);
  const std::string listed = qf_list(folder);
  ASSERT_NE(listed.find("Psalm 23  = KJ001.txt"), std::string::npos) << listed;
  const std::string missing =
      "dump.cue names dump (Track 2).bin, which is not beside it: put the BIN beside the sheet or correct its FILE line";
  const struct {
    fs::path disc;
    std::string notes;  // as qf list says them after its listing
    bool audio;
  } cases[] = {
      {img, "", false},
      {bare, "", false},
      {cased,
       "qf list: dump.cue names dump (Track 1).bin: read DUMP (TRACK 1).BIN, its name in another case\n"
       "qf list: dump.cue names dump (Track 2).bin: read Dump (track 2).bin, its name in another case\n",
       true},
      {windows,
       "qf list: dump.cue names C:\\Dumps\\dump (Track 1).bin: read dump (Track 1).bin beside it\n"
       "qf list: dump.cue names C:\\Dumps\\dump (Track 2).bin: read dump (Track 2).bin beside it\n",
       true},
      {no_audio, "qf list: the audio of dump.cue from track 2 on is missing, and the disc is read without it: " + missing + "\n",
       false},
      {alone, "qf list: dump (Track 1).bin is read with dump.cue beside it, which names it\n", true},
      {raw, "", false},
      {raw2, "", false},
  };
  std::string pattern(std::size_t{375} * test::AUDIO_SECTOR, '\0');
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>(test::pattern_byte(i));
  for (const auto& c : cases) {
    EXPECT_EQ(test::walk_screens(home.path(), c.disc), expected) << c.disc;
    EXPECT_EQ(qf_list(c.disc), listed + c.notes) << c.disc;
    const std::string clip = clip_samples(source_of(c.disc), 4522, 375);
    if (c.audio) {
      EXPECT_TRUE(clip == pattern) << c.disc;
    } else if (c.disc == no_audio) {
      EXPECT_EQ(clip, "<no clip: " + missing + ">");
    }
    // Said once, however often the disc is read again (at each disc start).
    HeadlessSession s(home.path(), {c.disc});
    s.run("Enter Enter Enter Alt-C Enter Enter Enter");
    EXPECT_EQ(s.disc_notes().size(), static_cast<std::size_t>(std::count(c.notes.begin(), c.notes.end(), '\n')))
        << c.disc;
  }
}

// A link that leads out of the sheet's folder is refused wherever it is met, even to a good BIN:
// at the data BIN, at the audio BIN (a planted file), at a folder on the way, and through a
// folder that links to "/". Nothing of the linked file reaches any output.
TEST(DiscImages, LinksOutOfTheSheetsFolderAreRefusedEverywhere) {
  test::TempFolder src, out, outside, home;
  write_source(src);
  test::write_wav(src.path() / "audio" / "01023005.wav", 375);
  const fs::path dump = out.path() / "dump.cue";
  const auto built = test::run_command(std::string(QFMKDISC_EXECUTABLE) + " " + src.path().string() + " " +
                                       dump.string() + " --bin-per-track");
  ASSERT_EQ(built.status, 0) << built.out;
  const std::string sheet = test::read_file(dump);
  const std::string data_name = "dump (Track 1).bin", audio_name = "dump (Track 2).bin";
  fs::copy_file(out.path() / data_name, outside.path() / data_name);
  std::string planted;
  while (planted.size() < 2352 * 400) planted += "PLANTED SECRET LINE\n";
  outside.write("secret.bin", planted);
  auto dump_in = [&](const std::string& name) {
    const fs::path d = out.path() / name;
    fs::create_directories(d);
    return d;
  };
  auto replace = [](std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const std::string out_ = ": put the file itself there in place of the link";
  const fs::path data_link = dump_in("data-link");
  fs::create_symlink(outside.path() / data_name, data_link / data_name);
  fs::copy_file(out.path() / audio_name, data_link / audio_name);
  std::ofstream(data_link / "dump.cue") << sheet;
  const fs::path audio_link = dump_in("audio-link");
  fs::copy_file(out.path() / data_name, audio_link / data_name);
  fs::create_symlink(outside.path() / "secret.bin", audio_link / audio_name);
  std::ofstream(audio_link / "dump.cue") << sheet;
  const fs::path folder_link = dump_in("folder-link");
  fs::create_symlink(outside.path(), folder_link / "tracks");
  std::ofstream(folder_link / "dump.cue") << replace(sheet, "FILE \"", "FILE \"tracks/");
  const fs::path root_link = dump_in("root-link");
  fs::create_symlink("/", root_link / "up");
  const std::string through_root = "up" + (outside.path() / data_name).string();
  std::ofstream(root_link / "dump.cue") << replace(sheet, "FILE \"" + data_name, "FILE \"" + through_root);
  const struct {
    fs::path disc;
    std::string reason;
  } cases[] = {
      {data_link / "dump.cue", data_name + ", named by dump.cue, is a link that leads out of its folder" + out_},
      {audio_link / "dump.cue", audio_name + ", named by dump.cue, is a link that leads out of its folder" + out_},
      {folder_link / "dump.cue",
       "tracks/" + data_name + ", named by dump.cue, lies through tracks, a link that leads out of dump.cue's folder" + out_},
      {root_link / "dump.cue",
       through_root + ", named by dump.cue, lies through up, a link that leads out of dump.cue's folder" + out_},
  };
  for (const auto& c : cases) {
    const std::string disc = "'" + c.disc.string() + "'";
    const auto listed = test::run_command("timeout 20 " + std::string(QF_EXECUTABLE) + " list --disc " + disc);
    EXPECT_EQ(listed.status, 2);
    EXPECT_EQ(listed.out, "qf list: " + c.reason + "\n");
    const fs::path site = out.path() / ("site-" + c.disc.parent_path().filename().string());
    const auto exported = test::run_command("timeout 20 " + std::string(QF_EXECUTABLE) + " export --disc " + disc +
                                            " --format html " + site.string());
    EXPECT_EQ(exported.status, 2) << exported.out;
    EXPECT_EQ(exported.out.find("PLANTED"), std::string::npos);
    std::error_code ec;
    for (const auto& f : fs::recursive_directory_iterator(site, ec))
      EXPECT_EQ(test::read_file(f.path()).find("PLANTED"), std::string::npos) << f.path();
    HeadlessSession s(home.path(), {c.disc});
    s.run("Enter");
    EXPECT_TRUE(has(s.row_text(5), "The CD-ROM in your CD-ROM drive in not a Quillfinder disc.")) << s.screen_text();
    EXPECT_EQ(reason_rows(s), c.reason) << s.screen_text();
    EXPECT_EQ(s.screen_text().find("PLANTED"), std::string::npos);
  }
}

// An image that cannot be read says why, on the not-a-disc screen and from the shell commands
// (status 2); a readable disc without the catalogue is still "not a Quillfinder disc".
TEST(DiscImages, AnImageThatCannotBeReadSaysWhy) {
  test::TempFolder src, t, home;
  write_source(src);
  test::write_wav(src.path() / "audio" / "01023005.wav", 375);
  const fs::path dump = t.path() / "disc.cue";
  auto r = test::run_command(std::string(QFMKDISC_EXECUTABLE) + " " + src.path().string() + " " + dump.string() +
                             " --bin-per-track");
  ASSERT_EQ(r.status, 0) << r.out;
  fs::rename(t.path() / "disc (Track 1).bin", t.path() / "elsewhere.bin");
  const fs::path fifo = t.path() / "fifo.cue";
  ASSERT_EQ(test::run_command("mkfifo " + (t.path() / "fifo.bin").string()).status, 0);
  t.write("fifo.cue", "FILE fifo.bin BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
  // A BIN found in another case, whose data track holds no volume: the reason, and the note.
  const fs::path cased = t.write("case.cue", "FILE \"DISC (TRACK 2).BIN\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
  const fs::path order = t.write("order.cue",
                                 "FILE elsewhere.bin BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                 "  TRACK 03 AUDIO\n    INDEX 01 00:01:00\n  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n");
  // A readable volume without the catalogue.
  const fs::path empty = t.path() / "empty.iso";
  ASSERT_EQ(test::run_command("xorriso -report_about FAILURE -outdev " + empty.string() + " -map " + src.path().string() +
                              "/bible / >/dev/null 2>&1")
                .status,
            0);
  const struct {
    fs::path disc;
    std::string reason, note;
  } cases[] = {
      {dump, "disc.cue names disc (Track 1).bin, which is not beside it: put the BIN beside the sheet or correct its FILE line", ""},
      {fifo, "fifo.bin is not a regular file", ""},
      {order, "order.cue: track 3 comes before track 2", ""},
      {empty, "not a Quillfinder disc (no MENUTEXT.DAT and MENUTEXT.IDX in its root)", ""},
      {cased, "DISC (TRACK 2).BIN holds no ISO 9660 volume",
       "case.cue names DISC (TRACK 2).BIN: read disc (Track 2).bin, its name in another case"},
  };
  for (const auto& c : cases) {
    const std::string disc = "'" + c.disc.string() + "'";
    for (const std::string command : {"list", "search", "show"}) {
      const std::string operand = command == "list" ? "" : command == "search" ? " shepherd" : " KJ000.txt";
      r = test::run_command("timeout 20 " + std::string(QF_EXECUTABLE) + " " + command + " --disc " + disc + operand);
      EXPECT_EQ(r.status, 2) << command << " " << c.disc;
      // The disc is named where its own reading gave no reason that names it.
      const std::string named = c.disc == empty ? c.disc.string() + ": " : "";
      const std::string note = c.note.empty() ? "" : "qf " + command + ": " + c.note + "\n";
      EXPECT_EQ(r.out, note + "qf " + command + ": " + named + c.reason + "\n");
    }
    // The screen: the notice, and below it the reason, centred (none for a disc that was read).
    HeadlessSession s(home.path(), {c.disc});
    s.run("Enter");
    EXPECT_TRUE(has(s.row_text(5), "The CD-ROM in your CD-ROM drive in not a Quillfinder disc.")) << s.screen_text();
    if (c.disc == empty) {
      EXPECT_EQ(s.row_text(16), std::string(80, ' '));
    } else if (c.reason.size() <= 76 && c.note.empty()) {
      const std::size_t left = (80 - c.reason.size()) / 2;
      EXPECT_EQ(s.row_text(16), std::string(left, ' ') + c.reason + std::string(80 - left - c.reason.size(), ' '));
      EXPECT_EQ(s.attr(16, static_cast<int>(left)), 0x71);
    } else {
      // Broken into lines at blanks, the next step with it, the note on a line of its own.
      EXPECT_EQ(reason_rows(s), c.reason + (c.note.empty() ? "" : " " + c.note)) << s.screen_text();
    }
  }

  // A reason longer than a line is broken at a blank.
  const std::string deep(60, 'd');
  fs::create_directories(t.path() / deep);
  const fs::path far = t.write(deep + "/far.cue", "FILE \"" + deep + " (Track 1).bin\" BINARY\n  TRACK 01 MODE1/2352\n"
                                                  "    INDEX 01 00:00:00\n");
  HeadlessSession s(home.path(), {far});
  s.run("Enter");
  EXPECT_EQ(s.row_text(16), "   far.cue names " + deep + "   ") << s.screen_text();
  EXPECT_EQ(s.row_text(17), "     (Track 1).bin, which is not beside it: put the BIN beside the sheet or     ");
  EXPECT_EQ(s.row_text(18), std::string(29, ' ') + "correct its FILE line" + std::string(30, ' '));
  EXPECT_EQ(s.attr(18, 29), 0x71);
}

// An image cut short (a copy broken off) is named when the disc is opened, and a document past
// the cut says where it lies; the documents before it still open.
TEST(DiscImages, AnImageCutShortIsNamedWhenOpened) {
  test::TempFolder src, t, home;
  write_source(src);
  const fs::path folder = t.path() / "disc";
  std::string error;
  ASSERT_EQ(qfmkdisc::build_disc(src.path(), folder, {}, error), 0) << error;
  const fs::path image = t.path() / "cut.iso";
  const auto laid = test::write_iso(test::iso_tree(folder), image);
  const std::uint64_t whole = fs::file_size(image) / 2048;
  std::uint32_t last = 0;
  std::string last_doc;
  for (const auto& [path, sector] : laid)
    if (path.rfind("QF/", 0) == 0 && path.find(".TXT") != std::string::npos && sector > last) {
      last = sector;
      last_doc = path;
    }
  ASSERT_FALSE(last_doc.empty());
  fs::resize_file(image, std::uint64_t{last} * 2048);
  const std::string holds = "cut.iso holds " + std::to_string(last) + " of the " + std::to_string(whole) +
                            " sectors its volume needs";
  const std::string note = holds + ": it was cut short; copy it again from the disc or where it came from";
  const auto qf = [](const std::string& args) {
    return test::run_command("timeout 20 " + std::string(QF_EXECUTABLE) + " " + args);
  };
  auto r = qf("list --disc " + image.string());
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("qf list: " + note + "\n"), std::string::npos) << r.out;
  ASSERT_EQ(last_doc, "QF/KJ00/KJ001.TXT");  // Psalm 23, laid last
  r = qf("show --disc " + image.string() + " KJ001.txt");
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_EQ(r.out, "qf show: " + note + "\nqf show: cut.iso: the file /QF/KJ00/KJ001.txt lies past the end of cut.iso, which" +
                       holds.substr(holds.find(" holds")) + "\n");
  EXPECT_EQ(qf("show --disc " + image.string() + " KJ000.txt").status, 0);
  // Said once on standard error by the program, after its run.
  r = qf("--headless --home " + home.path().string() + " --disc " + image.string() + " --keys 'Enter Enter Esc'");
  EXPECT_NE(r.out.find("qf: " + note + "\n"), std::string::npos) << r.out;
}

// A volume that opens but whose catalogue or documents lie past its end: the reason of the
// directory or file that failed, in place of "not a Quillfinder disc" or "holds no document".
TEST(DiscImages, AFileOrDirectoryPastTheEndSaysWhy) {
  test::TempFolder src, t, home;
  write_source(src);
  const fs::path folder = t.path() / "disc";
  std::string error;
  ASSERT_EQ(qfmkdisc::build_disc(src.path(), folder, {}, error), 0) << error;
  const auto qf = [](const std::string& args) {
    return test::run_command("timeout 20 " + std::string(QF_EXECUTABLE) + " " + args);
  };
  test::IsoNode tree = test::iso_tree(folder);
  test::iso_node(tree, "MENUTEXT.IDX")->extent = 900000;
  const fs::path no_index = t.path() / "no-index.iso";
  test::write_iso(tree, no_index);
  const std::string reason = "no-index.iso: the file /MENUTEXT.IDX goes past the end of the image";
  auto r = qf("list --disc " + no_index.string());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "qf list: " + reason + "\n");
  HeadlessSession s(home.path(), {no_index});
  s.run("Enter Enter");  // the welcome screen and the disclaimer
  EXPECT_TRUE(has(s.screen_text(), "The CD-ROM in your CD-ROM drive in not a Quillfinder disc.")) << s.screen_text();
  EXPECT_TRUE(has(s.row_text(16), reason)) << s.screen_text();

  tree = test::iso_tree(folder);
  test::iso_node(tree, "QF")->extent = 900000;
  const fs::path no_documents = t.path() / "no-documents.iso";
  test::write_iso(tree, no_documents);
  r = qf("show --disc " + no_documents.string() + " KJ000.txt");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "qf show: no-documents.iso: the directory /QF goes past the end of the image\n");
  EXPECT_EQ(qf("show --disc " + folder.string() + " KJ000.txt").status, 0);
}

TEST(DiscImages, ADamagedImageIsNotADisc) {
  test::TempFolder t, home;
  const fs::path bad = t.write("bad.iso", std::string(40000, 'x'));
  HeadlessSession s(home.path(), {bad});
  s.run("Enter");
  EXPECT_TRUE(has(s.screen_text(), "The CD-ROM in your CD-ROM drive in not a Quillfinder disc.")) << s.screen_text();
  const auto r = test::run_command(std::string(QF_EXECUTABLE) + " --headless --disc " + (t.path() / "nothing.iso").string());
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(has(r.out, "no disc")) << r.out;
  const auto txt = test::run_command(std::string(QF_EXECUTABLE) + " --headless --disc " + t.write("a.txt", "x").string());
  EXPECT_EQ(txt.status, 2);
  EXPECT_TRUE(has(txt.out, "is not a disc")) << txt.out;

  // A data track after the audio without its volume descriptor, or cut short after its root
  // directory, before the files.
  test::TempFolder src;
  write_source(src);
  test::write_wav(src.path() / "audio" / "00020005.wav", 375);
  const fs::path cue = t.path() / "first.cue", bin = t.path() / "first.bin";
  const auto built = test::run_command(std::string(QFMKDISC_EXECUTABLE) + " " + src.path().string() + " " +
                                       cue.string() + " --audio-first");
  ASSERT_EQ(built.status, 0) << built.out;
  const std::uint64_t data = test::cue_track_start(cue, 2);
  const std::string whole = test::read_file(bin);
  const std::string blank_descriptor =
      whole.substr(0, (data + 16) * test::AUDIO_SECTOR) + std::string(test::AUDIO_SECTOR, '\0') +
      whole.substr((data + 17) * test::AUDIO_SECTOR);
  for (const std::string& damaged : {blank_descriptor, whole.substr(0, (data + 20) * test::AUDIO_SECTOR)}) {
    std::ofstream(bin, std::ios::binary) << damaged;
    HeadlessSession d(home.path(), {cue});
    d.run("Enter");
    EXPECT_TRUE(has(d.screen_text(), "The CD-ROM in your CD-ROM drive in not a Quillfinder disc.")) << d.screen_text();
  }
}

}  // namespace
}  // namespace qf

namespace qf {
namespace {

// Without --disc the drives are the host's; here the cue sheets of the current folder stand in
// for them, in the order of their names.
TEST(DiscImages, WithoutDiscTheCueSheetsOfTheFolderStandInForDrives) {
  test::TempFolder src, other, drives, empty, home;
  write_source(src);
  other.write("disc.txt", "database: db\n");
  other.write("db/database.txt", "code: DB\ntitle: The other disc\nkind: text\n");
  other.write("db/contents.txt", "doc: a.txt\n");
  other.write("db/a.txt", "Title: Alpha\n\nalpha\n");
  other.write("disclaim.txt", "The other disc's disclaimer.\n");
  for (const auto& [source, name] : {std::pair{src.path(), "a.cue"}, std::pair{other.path(), "b.cue"}}) {
    const auto r = test::run_command(std::string(QFMKDISC_EXECUTABLE) + " " + source.string() + " " +
                                     (drives.path() / name).string());
    ASSERT_EQ(r.status, 0) << r.out;
  }
  auto qf_in = [&](const fs::path& folder, const std::string& keys) {
    return test::run_command("cd " + folder.string() + " && " + QF_EXECUTABLE + " --headless --find-drives images --home " +
                             home.path().string() + " --keys \"" + keys + "\"");
  };
  // The first drive is the disc; the change-drive dialog knows the second and no third.
  const auto first = qf_in(drives.path(), "Enter");
  EXPECT_TRUE(has(first.out, "Given as it is.")) << first.out;
  const auto change = qf_in(drives.path(), "Enter Enter E Down Enter F @screen e");
  EXPECT_TRUE(has(change.out, "Error: Invalid CD-ROM drive letter")) << change.out;
  EXPECT_TRUE(has(change.out, "The other disc's disclaimer.")) << change.out;
  // No drive found: the demo disc.
  const auto none = qf_in(empty.path(), "");
  EXPECT_TRUE(has(none.out, "Welcome to Quillfinder")) << none.out;
}

}  // namespace
}  // namespace qf
