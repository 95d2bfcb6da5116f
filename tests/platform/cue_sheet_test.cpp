// Cue sheets as archives hold them: what the grammar takes and what it refuses, in the words the
// user reads; the tracks laid on the disc across BIN files with their gaps; and BIN files that
// are no regular files, or lie outside the sheet's folder, refused without waiting.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <cstring>
#include <fstream>

#include "platform/cue_sheet.h"
#include "platform/cue_tracks.h"
#include "tests/support/temp_folder.h"

namespace qf::platform {
namespace {

namespace fs = std::filesystem;

std::string error_of(const std::string& text) {
  std::string error;
  return parse_cue_sheet(text, "disc.cue", error) ? "" : error;
}

constexpr const char* DATA = "FILE a.bin BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n";

TEST(CueSheet, TheDumpLayoutWithNamesInQuotes) {
  std::string error;
  const auto sheet = parse_cue_sheet(
      "\xEF\xBB\xBFREM made by hand\r\nFILE \"Disc (Track 1).bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n"
      "    INDEX 01 00:00:00\r\nfile \"sub/Disc (Track 2).bin\" binary\r\n  TRACK 02 AUDIO\r\n  TITLE \"x\"\r\n"
      "    PREGAP 00:02:00\r\n    INDEX 01 00:00:00\r\n  TRACK 03 AUDIO\r\n    INDEX 00 01:00:00\r\n"
      "    INDEX 01 01:02:00\r\n    INDEX 02 01:03:00\r\n    POSTGAP 00:00:10\r\n",
      "disc.cue", error);
  ASSERT_TRUE(sheet) << error;
  EXPECT_EQ(sheet->files, (std::vector<std::string>{"Disc (Track 1).bin", "sub/Disc (Track 2).bin"}));
  ASSERT_EQ(sheet->tracks.size(), 3u);
  EXPECT_EQ(sheet->tracks[0].mode, CueMode::mode2_2352);
  EXPECT_EQ(sheet->tracks[1].file, 1u);
  EXPECT_EQ(sheet->tracks[1].pregap, 150u);
  EXPECT_EQ(sheet->tracks[2].index0, std::optional<std::uint32_t>(4500));
  EXPECT_EQ(sheet->tracks[2].index1, 4650u);
  EXPECT_EQ(sheet->tracks[2].postgap, 10u);
}

// The same sheet as editors save it: line ends of any system, UTF-8 with its mark, UTF-16 with
// or without its mark, a DOS end-of-file mark after it.
TEST(CueSheet, SheetsAsEditorsSaveThem) {
  const std::string lf = "FILE \"D\xC3\xA9 (Track 1).bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                         "FILE \"Track 2.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n";
  auto with_ends = [&](const std::string& end) {
    std::string out;
    for (char c : lf) out += c == '\n' ? end : std::string(1, c);
    return out;
  };
  std::string le16 = "\xFF\xFE", be16 = "\xFE\xFF", bare16;
  for (std::size_t i = 0; i < lf.size(); ++i) {
    const auto c = static_cast<unsigned char>(lf[i]);
    std::uint32_t u = c;
    if (c == 0xC3) u = 0xE9, ++i;  // the one non-ASCII letter
    le16 += std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
    be16 += std::string{static_cast<char>(u >> 8), static_cast<char>(u & 0xFF)};
    bare16 += std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  }
  for (const std::string& text : {lf, with_ends("\r\n"), with_ends("\r"), "\xEF\xBB\xBF" + with_ends("\r\n"),
                                  le16, be16, bare16, lf + "\x1A\x01\x02 junk after the end"}) {
    std::string error;
    const auto sheet = parse_cue_sheet(text, "disc.cue", error);
    ASSERT_TRUE(sheet) << error << " in " << text.substr(0, 40);
    EXPECT_EQ(sheet->files, (std::vector<std::string>{"D\xC3\xA9 (Track 1).bin", "Track 2.bin"}));
    ASSERT_EQ(sheet->tracks.size(), 2u);
    EXPECT_EQ(sheet->tracks[1].mode, CueMode::audio);
    EXPECT_TRUE(looks_like_cue_sheet(text));
  }
  // What is no sheet's text: a BIN, a picture, noise.
  std::string bin(2352 * 4, '\0');
  std::memcpy(bin.data(), "\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00", 12);
  EXPECT_EQ(error_of(bin), "disc.cue is not a cue sheet: its line 1 holds the byte 00h, which no text has; give the .cue "
                           "that came with the BIN files");
  EXPECT_EQ(error_of("\x89PNG\r\n\x1A\n"), "disc.cue names no track");
  for (const std::string& no : {bin, std::string("REM only\nTITLE x\n"), std::string("TRACK 01 AUDIO\n"), std::string()})
    EXPECT_FALSE(looks_like_cue_sheet(no));
}

TEST(CueSheet, RefusedSheetsSayWhy) {
  std::string hundred = "FILE a.bin BINARY\n";
  for (int t = 1; t <= 100; ++t)
    hundred += "TRACK " + std::to_string(t) + " AUDIO\nINDEX 01 " + (t <= 10 ? "0" : "") + std::to_string(t - 1) + ":00:00\n";
  const struct {
    std::string text, error;
  } cases[] = {
      {std::string(DATA) + "  TRACK 03 AUDIO\n    INDEX 01 01:00:00\n  TRACK 02 AUDIO\n    INDEX 01 02:00:00\n",
       "disc.cue: track 3 comes before track 2"},
      {std::string(DATA) + "  TRACK 01 AUDIO\n    INDEX 01 01:00:00\n", "disc.cue: track 1 is given twice"},
      {hundred, "disc.cue: line 200: track number 100 is not 1 to 99"},
      {std::string(DATA) + "  TRACK 02 AUDIO\n    INDEX 00 00:03:00\n    INDEX 01 00:01:00\n",
       "disc.cue: the INDEX times run backwards in track 2 (00:01:00 after 00:03:00)"},
      {std::string(DATA) + "FILE b.bin BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n", ""},  // each file counts anew
      {"FILE a.bin BINARY\n  TRACK 01 MODE1/2352\n    INDEX 00 00:00:00\n", "disc.cue: track 1 has no INDEX 01"},
      {"FILE a.bin BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:60:00\n", "disc.cue: line 3: 00:60:00 is not a time MM:SS:FF"},
      {"FILE a.bin BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 0:0\n", "disc.cue: line 3: 0:0 is not a time MM:SS:FF"},
      {"FILE a.wav WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
       "disc.cue: line 1: a.wav is a file of type WAVE; only BINARY files are read"},
      {"FILE a.bin BINARY\n  TRACK 01 CDI/2352\n    INDEX 01 00:00:00\n",
       "disc.cue: line 2: track 1 is CDI/2352; the tracks read are AUDIO, MODE1/2048, MODE1/2352, MODE2/2336 and "
       "MODE2/2352"},
      {"FILE a.bin BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:10:00\n",
       "disc.cue: line 4: track 2 has sectors of 2352 bytes, the track before it in a.bin of 2048"},
      {std::string("FILE a.bin BINARY\n  TRACK 01 MODE1/2352\n\0    INDEX 01 00:00:00\n", 55),
       "disc.cue is not a cue sheet: its line 3 holds the byte 00h, which no text has; give the .cue that came with "
       "the BIN files"},
      {"  TRACK 01 AUDIO\n", "disc.cue: line 1: a TRACK before any FILE"},
      {"FILE \"a.bin BINARY\n", "disc.cue: line 1: a quoted name has no closing quote"},
      {"FILE a.bin BINARY\n    INDEX 01 00:00:00\n", "disc.cue: line 2: an INDEX outside a TRACK"},
      {std::string(DATA) + "FILE b.bin BINARY\n", "disc.cue: b.bin holds no TRACK"},
      {"REM nothing\n", "disc.cue names no track"},
      {"", "disc.cue names no track"},
      {std::string(300 * 1024, ' '), "disc.cue is too large to be a cue sheet"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.text.substr(0, 200);
}

// A data track of 2048-byte sectors with a postgap, then two audio tracks in a BIN file of their
// own in a folder below the sheet: a pregap that no file holds, an INDEX 00 inside the file.
TEST(CueTracks, TracksAreLaidAcrossTheFilesWithTheirGaps) {
  test::TempFolder t;
  std::string data;
  for (int s = 0; s < 40; ++s) data += std::string(2048, static_cast<char>('A' + s % 26));
  t.write("data.bin", data);
  std::string audio;
  for (int s = 0; s < 60; ++s) audio += std::string(2352, static_cast<char>(s + 1));
  t.write("sub/audio one.bin", audio);
  const fs::path cue = t.write("disc.cue",
                               "FILE data.bin BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n    POSTGAP 00:00:10\n"
                               "FILE \"sub\\audio one.bin\" BINARY\n  TRACK 02 AUDIO\n    PREGAP 00:00:05\n"
                               "    INDEX 01 00:00:00\n  TRACK 03 AUDIO\n    INDEX 00 00:00:20\n    INDEX 01 00:00:30\n");
  std::string error;
  auto track = open_cue_data_track(cue, error);
  ASSERT_TRUE(track) << error;
  EXPECT_EQ(track->first(), 0u);
  EXPECT_EQ(track->end(), 40u);
  EXPECT_EQ(track->name(), "data.bin");
  std::string sector(2 * 2048, '\0');
  ASSERT_TRUE(track->read(38, 2, sector.data()));
  EXPECT_EQ(sector, std::string(2048, 'M') + std::string(2048, 'N'));
  EXPECT_FALSE(track->read(39, 2, sector.data()));

  auto sound = open_cue_audio(cue, error);
  ASSERT_TRUE(sound) << error;
  // The data's postgap (40-49) is no audio; track 2's pregap (50-54) is silence, then the file:
  // track 2 from 55, track 3's INDEX 00 at 75, its end at 115.
  EXPECT_EQ(sound->playable(45, 10), 0u);
  EXPECT_EQ(sound->playable(50, 1000), 65u);
  EXPECT_EQ(sound->playable(114, 5), 1u);
  std::vector<std::uint8_t> samples(7 * 2352);
  ASSERT_TRUE(sound->read(53, 7, samples.data()));
  auto sector_byte = [&](int s) { return samples[static_cast<std::size_t>(s) * 2352 + 100]; };
  EXPECT_EQ(sector_byte(0), 0);  // 53: pregap
  EXPECT_EQ(sector_byte(1), 0);  // 54
  EXPECT_EQ(sector_byte(2), 1);  // 55: the file's sector 0
  EXPECT_EQ(sector_byte(6), 5);
  ASSERT_TRUE(sound->read(75, 1, samples.data()));
  EXPECT_EQ(sector_byte(0), 21);  // track 3's INDEX 00: the file's sector 20
  EXPECT_FALSE(sound->read(110, 10, samples.data()));
}

// A data track's user data in each of the sector layouts a BIN may hold: the same bytes.
TEST(CueTracks, EveryDataModeGivesTheSameUserData) {
  const struct {
    const char* mode;
    std::size_t before, after;  // bytes around the 2048 of user data in a sector
  } modes[] = {{"MODE1/2048", 0, 0}, {"MODE1/2352", 16, 288}, {"MODE2/2336", 8, 280}, {"MODE2/2352", 24, 280}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.mode);
    test::TempFolder t;
    std::string bin;
    for (int s = 0; s < 20; ++s)
      bin += std::string(m.before, '\xEE') + std::string(2048, static_cast<char>('A' + s)) + std::string(m.after, '\xEE');
    t.write("a.bin", bin);
    const fs::path cue = t.write("disc.cue", std::string("FILE a.bin BINARY\n  TRACK 01 ") + m.mode + "\n    INDEX 01 00:00:00\n");
    std::string error;
    auto track = open_cue_data_track(cue, error);
    ASSERT_TRUE(track) << error;
    EXPECT_EQ(track->end(), 20u);
    std::string sector(2 * 2048, '\0');
    ASSERT_TRUE(track->read(18, 2, sector.data()));
    EXPECT_EQ(sector, std::string(2048, 'S') + std::string(2048, 'T'));
  }
}

// Sector 0 is track 1's INDEX 01 even when the file holds the two seconds before it.
TEST(CueTracks, AFirstTrackWithItsLeadInInTheFile) {
  test::TempFolder t;
  std::string audio;
  for (int s = 0; s < 200; ++s) audio += std::string(2352, static_cast<char>(s % 250 + 1));
  t.write("a.bin", audio);
  const fs::path cue = t.write("a.cue", "FILE a.bin BINARY\n TRACK 01 AUDIO\n  INDEX 00 00:00:00\n  INDEX 01 00:02:00\n");
  std::string error;
  auto sound = open_cue_audio(cue, error);
  ASSERT_TRUE(sound) << error;
  EXPECT_EQ(sound->playable(0, 100), 50u);
  std::vector<std::uint8_t> samples(2352);
  ASSERT_TRUE(sound->read(0, 1, samples.data()));
  EXPECT_EQ(samples[0], 151);
  EXPECT_FALSE(open_cue_data_track(cue, error));
  EXPECT_EQ(error, "a.cue has no data track");
}

// A dump without some of its audio BINs: the disc is read without them, and said so; the audio
// before the first missing one still plays; a data track after it cannot be placed.
TEST(CueTracks, AMissingAudioBinLeavesTheRestReadable) {
  test::TempFolder t;
  std::string data;
  for (int s = 0; s < 40; ++s) data += std::string(2048, static_cast<char>('A' + s % 26));
  t.write("data.bin", data);
  t.write("two.bin", std::string(2352 * 30, '\x02'));
  auto track = [](int n, const std::string& file, const std::string& mode) {
    return "FILE \"" + file + "\" BINARY\n  TRACK 0" + std::to_string(n) + " " + mode + "\n    INDEX 01 00:00:00\n";
  };
  const std::string missing3 =
      "disc.cue names three.bin, which is not beside it: put the BIN beside the sheet or correct its FILE line";
  const struct {
    std::string sheet;
    bool data_read;
    std::uint32_t playable;  // of the sectors from 40 on
    std::string audio_error, note;
  } cases[] = {
      {track(1, "data.bin", "MODE1/2048") + track(2, "two.bin", "AUDIO") + track(3, "three.bin", "AUDIO") +
           track(4, "four.bin", "AUDIO"),
       true, 30, "", "the audio of disc.cue from track 3 on is missing, and the disc is read without it: " + missing3},
      {track(1, "data.bin", "MODE1/2048") + track(2, "three.bin", "AUDIO"), true, 0, "disc.cue names three.bin, which "
       "is not beside it: put the BIN beside the sheet or correct its FILE line",
       "the audio of disc.cue from track 2 on is missing, and the disc is read without it: disc.cue names three.bin, "
       "which is not beside it: put the BIN beside the sheet or correct its FILE line"},
      {track(1, "three.bin", "AUDIO") + track(2, "data.bin", "MODE1/2048"), false, 0, missing3, ""},
  };
  for (const auto& c : cases) {
    const fs::path cue = t.write("disc.cue", c.sheet);
    std::string error;
    const auto layout = lay_out_cue_sheet(cue, error);
    ASSERT_EQ(layout.has_value(), c.data_read) << c.sheet;
    if (!layout) {
      EXPECT_EQ(error, c.audio_error);
      continue;
    }
    EXPECT_EQ(layout_notes(*layout), (std::vector<std::string>{c.note}));
    const auto data_track = open_cue_data_track(cue, error);
    ASSERT_TRUE(data_track) << error;
    std::string sector(2048, '\0');
    EXPECT_TRUE(data_track->read(39, 1, sector.data()));
    EXPECT_EQ(sector[0], 'N');
    const auto sound = open_cue_audio(cue, error);
    EXPECT_EQ(sound ? sound->playable(40, 1000) : 0u, c.playable);
    if (!sound) {
      EXPECT_EQ(error, c.audio_error);
    }
  }
}

// A dump whose data BIN was cut short: its volume says how many sectors the track needs, so the
// audio BINs after it cannot be placed and are missing, said so, rather than played from
// sectors that are not theirs. A data BIN that holds its whole volume leaves them as they are.
TEST(CueTracks, AnAudioBinAfterADataBinCutShortIsMissing) {
  test::TempFolder t;
  t.write("two.bin", std::string(2352 * 30, '\x02'));
  const fs::path cue = t.write("disc.cue",
                               "FILE \"data.bin\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
                               "FILE \"two.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");
  const struct {
    std::uint32_t volume;    // sectors the volume says it holds; the BIN holds 40
    std::uint32_t playable;  // of the sectors from 40 on
    std::string note;
  } cases[] = {
      {40, 30, ""},
      {60, 0,
       "the audio of disc.cue from track 2 on is missing, and the disc is read without it: data.bin is cut short (it "
       "holds 40 of the 60 sectors of its volume), so where the tracks after it lie is unknown"},
  };
  for (const auto& c : cases) {
    std::string data(2048 * 40, 'A');
    std::string descriptor(2048, '\0');
    descriptor.replace(0, 6, "\x01" "CD001");
    for (int b = 0; b < 4; ++b) descriptor[static_cast<std::size_t>(80 + b)] = static_cast<char>(c.volume >> (8 * b) & 0xFF);
    data.replace(16 * 2048, 2048, descriptor);
    t.write("data.bin", data);
    std::string error;
    const auto layout = lay_out_cue_sheet(cue, error);
    ASSERT_TRUE(layout) << error;
    EXPECT_EQ(layout_notes(*layout), c.note.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.note});
    const auto sound = open_cue_audio(cue, error);
    EXPECT_EQ(sound ? sound->playable(40, 1000) : 0u, c.playable) << c.volume;
  }
}

// One BIN for the data and the audio, cut short: the data track is read as far as the BIN holds
// it, the audio from the first track past its end is missing and the cut is said; a data track
// past the end leaves no disc.
TEST(CueTracks, ABinCutShortIsReadAsFarAsItHoldsIt) {
  test::TempFolder t;
  std::string bin;
  for (int s = 0; s < 50; ++s) {
    std::string sector(2352, '\0');
    std::fill(sector.begin() + 16, sector.begin() + 16 + 2048, static_cast<char>('A' + s % 26));
    bin += sector;
  }
  t.write("one.bin", bin);
  const std::string head = "FILE \"one.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n";
  auto track = [](int n, const std::string& mode, const std::string& at) {
    return "  TRACK 0" + std::to_string(n) + " " + mode + "\n    INDEX 01 " + at + "\n";
  };
  const std::string cut = "the audio of disc.cue from track 2 on is missing, and the disc is read without it: one.bin "
                          "holds 50 sectors, and disc.cue puts track 2 at sector 75 of it: it was cut short; copy it "
                          "again from the disc or where it came from";
  const struct {
    std::string sheet;
    std::string error;                // of a sheet that gives no disc
    std::vector<std::string> notes;
    std::uint32_t data_sectors;       // the data track's, as read
    std::uint32_t playable;           // of the sectors from its end on
  } cases[] = {
      {head + track(2, "AUDIO", "00:01:00"), "", {cut}, 50, 0},
      {head + track(2, "AUDIO", "00:01:00") + track(3, "AUDIO", "00:02:00"), "", {cut}, 50, 0},
      {head + track(2, "AUDIO", "00:00:30"), "", {}, 30, 20},  // the last track ends with the BIN
      {head + track(2, "AUDIO", "00:01:00") + track(3, "MODE1/2352", "00:02:00"),
       "disc.cue: track 2 starts past the end of one.bin, which holds 50 sectors: it was cut short, or the sheet is "
       "wrong; copy it again from the disc or where it came from", {}, 0, 0},
  };
  for (const auto& c : cases) {
    const fs::path cue = t.write("disc.cue", c.sheet);
    std::string error;
    const auto layout = lay_out_cue_sheet(cue, error);
    ASSERT_EQ(layout.has_value(), c.error.empty()) << c.sheet << error;
    if (!layout) {
      EXPECT_EQ(error, c.error);
      continue;
    }
    EXPECT_EQ(layout_notes(*layout), c.notes) << c.sheet;
    const auto data_track = open_cue_data_track(cue, error);
    ASSERT_TRUE(data_track) << error;
    EXPECT_EQ(data_track->end() - data_track->first(), c.data_sectors) << c.sheet;
    std::string sector(2048, '\0');
    ASSERT_TRUE(data_track->read(c.data_sectors - 1, 1, sector.data()));
    EXPECT_EQ(sector[0], static_cast<char>('A' + (c.data_sectors - 1) % 26));
    EXPECT_FALSE(data_track->read(c.data_sectors, 1, sector.data()));
    const auto sound = open_cue_audio(cue, error);
    EXPECT_EQ(sound ? sound->playable(c.data_sectors, 1000) : 0u, c.playable) << c.sheet;
  }
}

TEST(CueTracks, BinFilesThatCannotBeReadSayWhy) {
  test::TempFolder t;
  t.write("real.bin", std::string(2352 * 20, '\0'));
  ASSERT_EQ(::mkfifo((t.path() / "fifo.bin").c_str(), 0600), 0);
  fs::create_directory(t.path() / "folder.bin");
  fs::create_symlink("/dev/zero", t.path() / "zero.bin");
  t.write("disc (Track 1).bin", std::string(2352 * 20, '\0'));
  auto sheet = [](const std::string& file) {
    return "FILE \"" + file + "\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n";
  };
  const struct {
    std::string text, error;
  } cases[] = {
      {sheet("disc (Track 9).bin"),
       "disc.cue names disc (Track 9).bin, which is not beside it: put the BIN beside the sheet or correct its FILE line"},
      {sheet("fifo.bin"), "fifo.bin is not a regular file"},
      {sheet("folder.bin"), "folder.bin is not a regular file"},
      {sheet("zero.bin"),
       "zero.bin, named by disc.cue, is a link that leads out of its folder: put the file itself there in place of the link"},
      {sheet("../real.bin"),
       "disc.cue: the file ../real.bin does not lie in the cue sheet's folder: put it there and name it without \"..\""},
      {sheet("sub/../../real.bin"), "disc.cue: the file sub/../../real.bin does not lie in the cue sheet's folder: put "
                                    "it there and name it without \"..\""},
      {sheet("real.bin") + "  TRACK 02 MODE1/2352\n    INDEX 01 00:01:00\n",
       "disc.cue: track 2 starts past the end of real.bin, which holds 20 sectors: it was cut short, or the sheet is "
       "wrong; copy it again from the disc or where it came from"},
  };
  for (const auto& c : cases) {
    const fs::path cue = t.write("disc.cue", c.text);
    std::string image_error, audio_error;
    EXPECT_FALSE(open_cue_image(cue, image_error)) << c.text;
    EXPECT_EQ(image_error, c.error);
    EXPECT_FALSE(open_cue_audio(cue, audio_error));
    EXPECT_EQ(audio_error, c.error);
  }
  // A path of this machine is looked for by its base name beside the sheet, as one of another's is.
  std::string error;
  EXPECT_FALSE(open_cue_image(t.write("disc.cue", sheet("/elsewhere/real.bin")), error));
  EXPECT_EQ(error, "/elsewhere/real.bin holds no ISO 9660 volume");
  // The sheet itself.
  EXPECT_FALSE(open_cue_image(t.path() / "fifo.bin", error));
  EXPECT_EQ(error, "fifo.bin is not a regular file");
  EXPECT_FALSE(open_cue_image(t.path() / "none.cue", error));
  EXPECT_EQ(error, "none.cue was not found");
}

}  // namespace
}  // namespace qf::platform
