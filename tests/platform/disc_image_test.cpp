// Drives whose disc is a folder, an ISO 9660 image (plain, or with Rock Ridge and Joliet names)
// or a cue sheet with its BIN file, its data track first or after the audio: DOS names find the
// same files on each, a damaged disc has no files rather than wrong ones, and a disc is read
// afresh when its drive is made current.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>

#include "platform/cue_tracks.h"
#include "platform/disc_drives.h"
#include "platform/disc_image.h"
#include "platform/file.h"
#include "platform/headless/headless_platform.h"
#include "tests/support/command.h"
#include "tests/support/cue_image.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav.h"
#include "tools/qfmkdisc/image.h"

namespace qf::platform {
namespace {

namespace fs = std::filesystem;

std::string read_all(Dos& dos, std::string_view path) {
  File f = File::open(dos, path, "rb");
  if (!f) return "<none>";
  std::string s(100, '\0');
  s.resize(f.read(s.data(), s.size()));
  return s;
}

// The files of a small disc, with names as a disc builder writes them.
void write_disc_files(const test::TempFolder& t, const std::string& folder) {
  t.write(folder + "/MENUTEXT.IDX", "idx");
  t.write(folder + "/helptext", "help");
  t.write(folder + "/msgtext", "msg");
  t.write(folder + "/QF/AB12/AB120001.txt", "doc");
  t.write(folder + "/QF/AB12/empty.txt", "");
}

bool xorriso(const std::string& args) {
  return test::run_command("xorriso -report_about FAILURE " + args + " >/dev/null 2>&1").status == 0;
}

struct Images {
  test::TempFolder t;
  fs::path dotted = t.path() / "dotted";  // a folder whose DOS names end in a dot
  fs::path plain_iso = t.path() / "plain.iso";
  fs::path named_iso = t.path() / "named.iso";
  fs::path cue = t.path() / "disc.cue";
  // The data track after the audio: as the builder lays it (the volume mastered at the sectors
  // where it lies), a plain image laid into track 2 (its extents counted from the track), with
  // ISO 9660 names only, and with Joliet names only.
  fs::path audio_first = t.path() / "audio-first.cue";
  fs::path track_2 = t.path() / "track-2.cue";
  fs::path plain_track_2 = t.path() / "plain-track-2.cue";
  fs::path joliet = t.path() / "joliet.cue";
  Images() {
    write_disc_files(t, "src");
    write_disc_files(t, "dotted");
    fs::rename(dotted / "helptext", dotted / "helptext.");
    fs::rename(dotted / "msgtext", dotted / "MSGTEXT.");
    const std::string src = (t.path() / "src").string();
    EXPECT_TRUE(xorriso("-rockridge off -outdev " + plain_iso.string() + " -map " + src + " /"));
    std::string error;
    EXPECT_EQ(qfmkdisc::write_iso_image(src, named_iso, error), 0) << error;
    EXPECT_EQ(qfmkdisc::write_cue_image(src, t.path() / "no-audio", cue, error), 0) << error;
    test::write_wav(t.path() / "audio" / "00020001.wav", 75);
    EXPECT_EQ(qfmkdisc::write_cue_image(src, t.path() / "audio", audio_first, error, {qfmkdisc::TrackOrder::audio_first}),
              0)
        << error;
    test::write_cue_with_image_in_track_2(named_iso, 300, track_2);
    test::write_cue_with_image_in_track_2(plain_iso, 300, plain_track_2);
    const fs::path joliet_iso = t.path() / "joliet.iso";
    EXPECT_TRUE(xorriso("-as mkisofs --norock -J -C 0,300 -o " + joliet_iso.string() + " " + src));
    test::write_cue_with_image_in_track_2(joliet_iso, 300, joliet);
  }
};

DiscSource source(const fs::path& p) {
  std::string error;
  auto d = disc_source(p, error);
  EXPECT_TRUE(d) << error;
  return d.value_or(DiscSource{});
}

TEST(DiscImage, DosNamesFindTheSameFilesOnEveryKindOfDisc) {
  Images im;
  const std::pair<const char*, const char*> cases[] = {
      {"D:\\helptext.", "help"},  {"D:\\HELPTEXT", "help"},      {"D:\\msgtext.", "msg"},
      {"d:\\menutext.idx", "idx"}, {"D:\\qf\\ab12\\AB120001.TXT", "doc"}, {"D:/QF/AB12/ab120001.txt", "doc"},
      {"D:\\QF\\AB12\\EMPTY.TXT", ""}, {"D:\\QF\\..\\MENUTEXT.IDX", "idx"}, {"D:\\..\\..\\MENUTEXT.IDX", "idx"},
      {"D:\\missing.txt", "<none>"}, {"D:\\QF", "<none>"},      {"D:\\QF\\AB12\\AB120001.TXT\\x", "<none>"},
      {"D:\\MENUTEXT.IDX;1", "<none>"},
  };
  for (const fs::path& disc :
       {im.dotted, im.plain_iso, im.named_iso, im.cue, im.audio_first, im.track_2, im.plain_track_2, im.joliet}) {
    HeadlessPlatform m;
    mount_disc(m.dos, 'D', source(disc));
    for (auto [path, content] : cases) EXPECT_EQ(read_all(m.dos, path), content) << disc << " " << path;
    // Directories, dates and the refusal to write are those of a CD.
    EXPECT_TRUE(m.dos.select_drive('D'));
    EXPECT_TRUE(m.dos.change_directory("\\qf\\ab12"));
    EXPECT_EQ(m.dos.current_directory('D').size(), std::string("\\QF\\AB12").size()) << disc;
    EXPECT_EQ(read_all(m.dos, "ab120001.txt"), "doc") << disc;
    EXPECT_FALSE(m.dos.change_directory("\\menutext.idx")) << disc;
    EXPECT_TRUE(m.dos.exists("\\QF")) << disc;
    EXPECT_GE(m.dos.file_date("\\MENUTEXT.IDX").value_or(0), (2020 - 1980) << 9) << disc;
    EXPECT_LT(m.dos.open("\\MENUTEXT.IDX", OpenMode::read_write), 0) << disc;
    EXPECT_LT(m.dos.create("\\new.txt"), 0) << disc;
  }
}

TEST(DiscImage, NamesOnTheDisc) {
  const struct {
    const char* on_disc;
    const char* wanted;
    bool match;
  } cases[] = {
      {"HELPTEXT.;1", "helptext.", true}, {"HELPTEXT.;1", "HELPTEXT", true}, {"helptext.", "helptext", true},
      {"MENUTEXT.IDX;1", "menutext.idx", true}, {"KJ0A3.txt", "KJ0A3.TXT", true}, {"A.B;x", "a.b", false},
      {"HELPTEXT.;1", "helptext.;1", false}, {"HELPTEXTS", "helptext", false}, {"", "", false},
      {"...", ".", false},
  };
  for (const auto& c : cases) EXPECT_EQ(disc_name_matches(c.on_disc, c.wanted), c.match) << c.on_disc << " " << c.wanted;
}

TEST(DiscImage, ADiscIsReadAgainWhenItsDriveIsMadeCurrent) {
  Images im;
  test::TempFolder other;
  write_disc_files(other, "src");
  other.write("src/MENUTEXT.IDX", "new disc");
  const fs::path swapped = other.path() / "swapped.iso";
  std::string error;
  ASSERT_EQ(qfmkdisc::write_iso_image(other.path() / "src", swapped, error), 0) << error;

  const fs::path drive = im.t.path() / "drive.iso";
  fs::copy_file(im.named_iso, drive);
  HeadlessPlatform m;
  mount_disc(m.dos, 'D', source(drive));
  File open_before = File::open(m.dos, "D:\\MENUTEXT.IDX", "rb");
  EXPECT_EQ(read_all(m.dos, "D:\\MENUTEXT.IDX"), "idx");
  // Replaced as a file is saved, under the same name: the open file goes on reading the old one.
  fs::copy_file(swapped, im.t.path() / "drive.new");
  fs::rename(im.t.path() / "drive.new", drive);
  EXPECT_EQ(read_all(m.dos, "D:\\MENUTEXT.IDX"), "idx");  // until the drive is made current
  ASSERT_TRUE(m.dos.select_drive('D'));
  EXPECT_EQ(read_all(m.dos, "D:\\MENUTEXT.IDX"), "new disc");
  std::string before(10, '\0');
  before.resize(open_before.read(before.data(), before.size()));
  EXPECT_EQ(before, "idx");  // a file open across the change keeps what it was read with

  // A drive without a readable disc has no files.
  fs::resize_file(drive, 1000);
  ASSERT_TRUE(m.dos.select_drive('D'));
  EXPECT_EQ(read_all(m.dos, "D:\\MENUTEXT.IDX"), "<none>");
  EXPECT_FALSE(m.dos.exists("D:\\"));
}

// A disc argument is known by its bytes first, whatever its name, then by its name; what is
// none says what was tried and what to do.
TEST(DiscImage, WhatADiscArgumentNames) {
  Images im;
  im.t.write("notes.txt", "x");
  const fs::path as_img = im.t.path() / "plain.img", as_bin = im.t.path() / "plain.bin", bare = im.t.path() / "plain";
  for (const fs::path& p : {as_img, as_bin, bare}) fs::copy_file(im.plain_iso, p);
  fs::create_directories(im.t.path() / "alone");
  const fs::path raw = im.t.path() / "alone" / "disc.bin";
  fs::copy_file(im.t.path() / "disc.bin", raw);
  const fs::path sheet_as_text = im.t.path() / "sheet.txt";
  fs::copy_file(im.cue, sheet_as_text);
  const fs::path cdi = im.t.write("old dump.cdi", std::string(5000, 'n'));
  const fs::path junk = im.t.write("junk.bin", std::string(5000, 'j'));
  const struct {
    fs::path path;
    std::optional<DiscSource::Kind> kind;
    std::string_view image_kind;
    std::string error, note;
  } cases[] = {
      {im.dotted, DiscSource::Kind::folder, "", "", ""},
      {im.plain_iso, DiscSource::Kind::image, "ISO 9660 image", "", ""},
      {as_img, DiscSource::Kind::image, "ISO 9660 image", "", ""},
      {as_bin, DiscSource::Kind::image, "ISO 9660 image", "", ""},
      {bare, DiscSource::Kind::image, "ISO 9660 image", "", ""},
      {im.cue, DiscSource::Kind::image, "cue sheet", "", ""},
      {sheet_as_text, DiscSource::Kind::image, "cue sheet", "", ""},
      {im.t.path() / "disc.bin", DiscSource::Kind::image, "cue sheet", "", "disc.bin is read with disc.cue beside it, which names it"},
      {raw, DiscSource::Kind::image, "raw CD sectors", "", ""},
      {"/dev/null", std::nullopt, "", "/dev/null is not a disc (a folder, an image file, or a CD-ROM drive)", ""},
      {im.t.path() / "notes.txt", std::nullopt, "",
       "notes.txt is not a disc this program reads: its bytes are none of CHD image, Nero image, Alcohol image, CloneCD "
       "image, cdrdao table of contents, cue sheet, ISO 9660 image, raw CD sectors, and its name ends in none of .chd, "
       ".nrg, .mds, .ccd, .toc, .cue, .iso; give a disc's folder, an image of one or a CD-ROM drive (\"Will my discs "
       "open?\" in the README)",
       ""},
      {cdi, std::nullopt, "",
       "old dump.cdi is not a disc this program reads: its bytes are none of CHD image, Nero image, Alcohol image, "
       "CloneCD image, cdrdao table of contents, cue sheet, ISO 9660 image, raw CD sectors, and its name ends in none of "
       ".chd, .nrg, .mds, .ccd, .toc, .cue, .iso; iat 'old dump'.cdi 'old dump'.iso (Debian package iat) makes an ISO "
       "9660 image of it",
       ""},
      {junk, std::nullopt, "",
       "junk.bin holds neither an ISO 9660 volume nor raw CD sectors of one, and no cue sheet beside it names it: give "
       "the .cue that came with it",
       ""},
      {im.t.path() / "missing.iso", std::nullopt, "", "no disc " + (im.t.path() / "missing.iso").string(), ""},
  };
  for (const auto& c : cases) {
    std::string error;
    auto d = disc_source(c.path, error);
    EXPECT_EQ(d ? std::optional(d->kind) : std::nullopt, c.kind) << c.path;
    EXPECT_EQ(d && d->image ? d->image->name : "", c.image_kind) << c.path;
    EXPECT_EQ(d ? "" : error, c.error) << c.path;
    EXPECT_EQ(d ? d->note : "", c.note) << c.path;
  }
}

// The program reads the BIN file the cue names, whatever the cue's own name.
TEST(DiscImage, ACueSheetReadsTheBinFileItNames) {
  Images im;
  const fs::path bin = im.t.path() / "Track 01.bin";
  fs::rename(im.t.path() / "disc.bin", bin);
  const fs::path cue = im.t.write("Another Name.cue", "FILE \"Track 01.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
  std::string error;
  auto image = open_cue_image(cue, error);
  ASSERT_TRUE(image) << error;
  ASSERT_NE(image->list(""), nullptr);
  EXPECT_FALSE(image->list("")->empty());

  const fs::path split = im.t.write("split.cue", "FILE \"a.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                                                 "FILE b.bin BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");
  EXPECT_FALSE(open_cue_image(split, error));
  EXPECT_EQ(error, "split.cue names a.bin, which is not beside it: put the BIN beside the sheet or correct its FILE line");
}

}  // namespace
}  // namespace qf::platform

namespace qf::platform {
namespace {

// The walk of a volume on a later track lists what libiso9660 lists of the same volume.
TEST(DiscImage, ALaterTrackListsWhatTheImageLists) {
  Images im;
  std::string error;
  auto image = open_iso_image(im.named_iso, error);
  auto track = open_cue_image(im.track_2, error);
  ASSERT_TRUE(image && track) << error;
  for (const std::string dir : {"", "QF", "QF/AB12"}) {
    ASSERT_TRUE(image->list(dir) && track->list(dir)) << dir;
    std::vector<std::tuple<std::string, bool, std::uint32_t, std::uint16_t, std::string>> a, b;
    for (const auto& [disc, out] : {std::pair{image.get(), &a}, std::pair{track.get(), &b}})
      for (const DiscEntry& e : *disc->list(dir)) {
        std::vector<char> bytes(e.directory ? 0 : e.size);
        if (disc->read(e, 0, bytes.data(), static_cast<long>(bytes.size())) != static_cast<long>(bytes.size()))
          bytes = {'?'};
        out->emplace_back(e.name, e.directory, e.size, e.dos_date, std::string(bytes.begin(), bytes.end()));
      }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << dir;
  }
}

void patch(const fs::path& file, std::uint64_t at, std::string_view bytes) {
  std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(at));
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string le32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
std::uint32_t le32_at(const std::string& bytes, std::uint64_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<unsigned>(i)]);
  return v;
}

// A damaged data track after the audio: no volume at all, or entries left out, never bytes
// from outside the track and never a name that leads outside the disc's root.
TEST(DiscImage, ADamagedDataTrackAfterTheAudio) {
  Images im;
  const fs::path bin = im.t.path() / "audio-first.bin";
  const std::string original = test::read_file(bin);
  const std::uint64_t data = test::cue_track_start(im.audio_first, 2);
  ASSERT_GT(data, 150u);
  // Where the 2048 bytes of a sector lie in the BIN file.
  auto at = [](std::uint64_t sector) { return sector * test::AUDIO_SECTOR + 16; };
  const std::uint64_t pvd = at(data + 16);
  const std::uint64_t root = at(le32_at(original, pvd + 158));
  std::vector<std::uint64_t> records;  // the root's records: ".", "..", HELPTEXT, MENUTEXT.IDX, MSGTEXT, QF
  for (std::uint64_t r = root; original[r] != 0; r += static_cast<unsigned char>(original[r])) records.push_back(r);
  ASSERT_EQ(records.size(), 6u);
  const std::uint64_t qf_name = original.find(std::string("NM\x07\x01\x00QF", 7), records[5]) + 5;

  auto reopen = [&](const std::function<void()>& damage, std::string& error) {
    std::ofstream(bin, std::ios::binary) << original;
    damage();
    return open_cue_image(im.audio_first, error);
  };
  // No volume: its descriptor blanked, the track cut before it, its root past any disc.
  const std::pair<std::function<void()>, std::string> no_volume[] = {
      {[&] { patch(bin, pvd, std::string(2048, '\0')); }, " holds no ISO 9660 volume"},
      {[&] { fs::resize_file(bin, (data + 10) * test::AUDIO_SECTOR); }, " holds no ISO 9660 volume"},
      {[&] { patch(bin, pvd + 158, le32(0xFFFFFFF0)); }, ": the root directory goes past the end of the image"},
  };
  for (const auto& [damage, message] : no_volume) {
    std::string error;
    EXPECT_FALSE(reopen(damage, error));
    EXPECT_EQ(error, "audio-first.bin" + message);
  }

  const struct {
    const char* what;
    std::function<void()> damage;
    std::vector<std::pair<const char*, const char*>> reads;
  } cases[] = {
      {"records out of bounds",
       [&] {
         patch(bin, records[2] + 2, le32(0xFFFFFFF0));     // HELPTEXT's extent past any disc
         patch(bin, records[3] + 10, le32(0xFFFFFFFF));    // MENUTEXT.IDX's size past the track
         patch(bin, records[4] + 32, "\xFF");              // MSGTEXT's name longer than its record
       },
       {{"D:\\helptext", "<none>"}, {"D:\\menutext.idx", "<none>"}, {"D:\\msgtext", "<none>"},
        {"D:\\QF\\AB12\\AB120001.TXT", "doc"}}},
      {"a name that leads elsewhere",
       [&] { patch(bin, qf_name, ".."); },
       {{"D:\\helptext", "help"}, {"D:\\QF\\AB12\\AB120001.TXT", "<none>"}, {"D:\\..\\QF\\AB12\\AB120001.TXT", "<none>"}}},
      {"a root too large to be one", [&] { patch(bin, pvd + 166, le32(0xFFFFFFFF)); }, {{"D:\\helptext", "<none>"}}},
      {"the track cut before a file",
       [&] {
         std::string error;
         auto disc = open_cue_image(im.audio_first, error);
         const auto* files = disc ? disc->list("QF/AB12") : nullptr;
         ASSERT_TRUE(files && !files->empty()) << error;
         std::uint32_t last = 0;
         for (const DiscEntry& e : *files) last = std::max(last, e.first_sector);
         disc.reset();
         fs::resize_file(bin, std::uint64_t{last} * test::AUDIO_SECTOR);
       },
       {{"D:\\QF\\AB12\\AB120001.TXT", "<none>"}, {"D:\\QF\\AB12\\EMPTY.TXT", ""}}},
  };
  for (const auto& c : cases) {
    std::string error;
    ASSERT_TRUE(reopen(c.damage, error)) << c.what << " " << error;
    HeadlessPlatform m;
    mount_disc(m.dos, 'D', source(im.audio_first));
    for (auto [path, content] : c.reads) EXPECT_EQ(read_all(m.dos, path), content) << c.what << " " << path;
  }
}

}  // namespace
}  // namespace qf::platform
