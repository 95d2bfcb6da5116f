// Drives whose disc is a folder, an ISO 9660 image (plain, or with Rock Ridge and Joliet names)
// or a cue sheet with its BIN file: DOS names find the same files on each, and a disc is read
// afresh when its drive is made current.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/cdio_source.h"
#include "platform/disc_drives.h"
#include "platform/disc_image.h"
#include "platform/file.h"
#include "platform/headless/headless_platform.h"
#include "tests/support/command.h"
#include "tests/support/temp_folder.h"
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
  for (const fs::path& disc : {im.dotted, im.plain_iso, im.named_iso, im.cue}) {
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
  fs::copy_file(swapped, drive, fs::copy_options::overwrite_existing);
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

TEST(DiscImage, WhatADiscArgumentNames) {
  Images im;
  im.t.write("notes.txt", "x");
  const struct {
    fs::path path;
    std::optional<DiscSource::Kind> kind;
  } cases[] = {
      {im.dotted, DiscSource::Kind::folder},   {im.plain_iso, DiscSource::Kind::iso_image},
      {im.cue, DiscSource::Kind::cue_sheet},   {"/dev/null", std::nullopt},
      {im.t.path() / "notes.txt", std::nullopt}, {im.t.path() / "missing.iso", std::nullopt},
  };
  for (const auto& c : cases) {
    std::string error;
    auto d = disc_source(c.path, error);
    EXPECT_EQ(d ? std::optional(d->kind) : std::nullopt, c.kind) << c.path;
    EXPECT_EQ(error.empty(), c.kind.has_value()) << c.path;
  }
}

// libcdio finds a BIN file by the cue's own name; the program reads the one the cue names.
TEST(DiscImage, ACueSheetReadsTheBinFileItNames) {
  Images im;
  const fs::path bin = im.t.path() / "Track 01.bin";
  fs::rename(im.t.path() / "disc.bin", bin);
  const fs::path cue = im.t.write("Another Name.cue", "FILE \"Track 01.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
  std::string error;
  auto image = open_cd_image(cue.string(), error);
  ASSERT_TRUE(image) << error;
  ASSERT_NE(image->list(""), nullptr);
  EXPECT_FALSE(image->list("")->empty());

  const fs::path split = im.t.write("split.cue", "FILE \"a.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                                                 "FILE b.bin BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");
  EXPECT_EQ(cue_sheet_files(split), (std::vector<std::string>{"a.bin", "b.bin"}));
  EXPECT_FALSE(open_cd_image(split.string(), error));
  EXPECT_NE(error.find("names 2 BIN files"), std::string::npos) << error;
}

}  // namespace
}  // namespace qf::platform
