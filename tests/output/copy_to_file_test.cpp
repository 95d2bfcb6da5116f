// Copy to file: the name prompt, the copy's header and bytes, and the failures the user is told of.
#include "output/copy_to_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "documents/document_store.h"
#include "output/print.h"
#include "tests/documents/disc_fixture.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_folder.h"
#include "ui/messages.h"
#include "ui/windows.h"

namespace qf {
namespace {

const std::string DOCUMENT = "$Title{Psalm 23}\r\nThe Lord is my shepherd;\r\nI shall not want.\r\n";
const std::string TABLE = "$Title{Weights}\r\nshekel  11.4 g\r\n";

struct CopyFixture : test::DiscFixture {
  std::string doc_path = document_path("PSA00023.txt");
  std::string table_path = document_path("PSAT0001.tab");
  std::vector<std::string> screens;  // rows 8 to 10 at each @screen
  CopyFixture() {
    disc.write("QF/PSA0/PSA00023.txt", DOCUMENT);
    disc.write("QF/PSAT/PSAT0001.tab", TABLE);
    p().catalogue.current.title = "Psalms and Hymns";
    make_window(p(), window_spec(WindowId::copy_to_file));
    machine.keyboard.on_snapshot([this] { screens.push_back(row(10).substr(26, 53)); });
  }
  std::string header(const std::string& path, bool from) const {
    std::string h = built_in_banner() + "\n    File: " + path + "         " + date_text(machine_clock_now()) + "\r\n";
    if (from) h += "    From: Weights and measures\r\n";
    return h + "Database: Psalms and Hymns\r\n\r\n\r\n";
  }
  // Copies as the viewers do, the tables naming the document they were opened from.
  void copy(std::string_view path, PathPlace place = PathPlace::document) {
    copy_to_file(p(), p().documents.store, path, {p().catalogue.current.title, "Weights and measures"}, place);
  }
  platform::DateTime machine_clock_now() const { return const_cast<platform::HeadlessClock&>(machine.clock).now(); }
  bool cursor_shown() const { return (machine.video.cursor_shape().start & 0x20) == 0; }
};

TEST(CopyToFile, PromptAndField) {
  CopyFixture f;
  std::string row8, row9;
  int attr8 = 0, field_attr = 0, cursor_col = 0;
  bool shown = false;
  f.machine.keyboard.on_snapshot([&] {
    row8 = f.row(8).substr(26, 53);
    row9 = f.row(9).substr(26, 53);
    attr8 = f.attr(8, 26);
    field_attr = f.attr(10, 28);
    cursor_col = f.machine.video.cursor_column();
    shown = f.cursor_shown();
    f.screens.push_back(f.row(10).substr(28, 40));
  });
  f.keys("@screen Esc");
  f.copy(f.doc_path);
  EXPECT_EQ(row8, " Enter the full path and file name of where you want ");
  EXPECT_EQ(row9, " a copy of this material placed on your hard disk:   ");
  EXPECT_EQ(attr8, 0x3F);
  EXPECT_EQ(f.screens[0], std::string(40, '_'));
  EXPECT_EQ(field_attr, 0x71);
  EXPECT_EQ(cursor_col, 28);
  EXPECT_TRUE(shown);
  // Escape leaves without a copy; the cursor is hidden and the window gone.
  EXPECT_FALSE(f.cursor_shown());
  EXPECT_FALSE(f.p().ui.window(WindowId::copy_to_file).open);
}

TEST(CopyToFile, EditingTheName) {
  CopyFixture f;
  std::vector<int> cursor;
  f.machine.keyboard.on_snapshot([&] {
    f.screens.push_back(f.row(10).substr(28, 41));
    cursor.push_back(f.machine.video.cursor_column());
  });
  // Backspace on an empty name: no beep, no move. Up and F2 are refused with the beep.
  f.keys("Backspace @screen abc Up F2 Backspace @screen " + std::string(45, 'x') + " @screen Delete @screen Esc");
  f.copy(f.doc_path);
  ASSERT_EQ(f.screens.size(), 4u);
  EXPECT_EQ(f.screens[0], std::string(40, '_') + " ");
  EXPECT_EQ(cursor[0], 28);
  EXPECT_EQ(f.screens[1], "ab" + std::string(38, '_') + " ");
  EXPECT_EQ(cursor[1], 30);
  // 38 more fit; the 41st character and those after it beep.
  EXPECT_EQ(f.screens[2], "ab" + std::string(38, 'x') + " ");
  EXPECT_EQ(cursor[2], 68);
  EXPECT_EQ(f.screens[3], "ab" + std::string(37, 'x') + "_ ");
  EXPECT_EQ(f.machine.speaker.tones.size(), 2u + 7u);
}

TEST(CopyToFile, DocumentAndTableWithTheirHeaders) {
  const struct {
    bool table;
  } cases[] = {{false}, {true}};
  for (const auto& c : cases) {
    CopyFixture f;
    const std::string& path = c.table ? f.table_path : f.doc_path;
    const std::string expected = f.header(path, c.table) + (c.table ? TABLE : DOCUMENT);
    f.keys("C:\\PSALM.TXT Enter");
    f.copy(path);
    EXPECT_EQ(f.home.read("PSALM.TXT"), expected);
    EXPECT_FALSE(f.p().ui.window(WindowId::copy_to_file).open);
    EXPECT_TRUE(f.machine.speaker.tones.empty());
  }
}

TEST(CopyToFile, ReplacesALongerFileWhole) {
  CopyFixture f;
  f.home.write("NOTES/PSALM.TXT", std::string(5000, 'o'));
  f.keys("c:\\notes\\psalm.txt Enter");
  f.copy(f.doc_path);
  EXPECT_EQ(f.home.read("NOTES/PSALM.TXT"), f.header(f.doc_path, false) + DOCUMENT);
}

TEST(CopyToFile, APackedDocumentCopiesItsMemberOnly) {
  CopyFixture f;
  f.packed(true);
  f.disc.write("QF/PS/PSA.pkg", test::package_bytes({{"00022", "other\r\n"}, {"00023", DOCUMENT}, {"00024", "next"}}));
  f.keys("C:\\P.TXT Enter");
  f.copy(f.doc_path);
  EXPECT_EQ(f.home.read("P.TXT"), f.header(f.doc_path, false) + DOCUMENT);
}

TEST(CopyToFile, ATargetThatCannotBeOpenedGetsASecondTry) {
  CopyFixture f;
  std::vector<int> attrs;
  f.machine.keyboard.on_snapshot([&] {
    f.screens.push_back(f.row(10).substr(26, 53));
    attrs.push_back(f.attr(10, 28));
    // The folder appears while the message is shown.
    if (f.screens.size() == 1) std::filesystem::create_directory(f.home.path() / "NOTES");
  });
  f.keys("C:\\NOTES\\PSALM.TXT Enter @screen x @screen Enter");
  f.copy(f.doc_path);
  ASSERT_EQ(f.screens.size(), 2u);
  EXPECT_EQ(f.screens[0], "   Cannot open output file -- any key to resume      ");
  EXPECT_EQ(attrs[0], 0xCF);
  EXPECT_EQ(f.screens[1], "  C:\\NOTES\\PSALM.TXT" + std::string(22, '_') + std::string(11, ' '));
  EXPECT_EQ(attrs[1], 0x71);
  EXPECT_EQ(f.machine.speaker.tones, (std::vector<platform::Tone>{{200, 1}}));
  EXPECT_EQ(f.home.read("NOTES/PSALM.TXT"), f.header(f.doc_path, false) + DOCUMENT);
}

TEST(CopyToFile, HostPaths) {
  CopyFixture f;
  test::TempFolder elsewhere;
  f.machine.dos.set_env("HOME", elsewhere.path().string());
  const std::string absolute = (elsewhere.path() / "abs.txt").string();
  ASSERT_LE(absolute.size(), 40u);
  f.keys(absolute + " Enter");
  f.copy(f.doc_path);
  EXPECT_EQ(elsewhere.read("abs.txt"), f.header(f.doc_path, false) + DOCUMENT);
  f.keys("~/home.txt Enter");
  f.copy(f.table_path);
  EXPECT_EQ(elsewhere.read("home.txt"), f.header(f.table_path, true) + TABLE);
  // A folder is no file to copy into.
  f.keys("~ Enter @screen x Esc");
  f.copy(f.doc_path);
  EXPECT_EQ(f.screens.back().substr(2, 27), " Cannot open output file --");
}

TEST(CopyToFile, AFailedWriteIsReportedNotPassedForACopy) {
  CopyFixture f;
  std::vector<int> attrs;
  f.machine.keyboard.on_snapshot([&] {
    f.screens.push_back(f.row(10).substr(26, 53));
    attrs.push_back(f.attr(10, 28));
  });
  f.keys("/dev/full Enter @screen x @screen Esc");
  f.copy(f.doc_path);
  ASSERT_EQ(f.screens.size(), 2u);
  EXPECT_EQ(f.screens[0].substr(2, 42), " Write failed, copy incomplete -- any key ");
  EXPECT_EQ(attrs[0], 0xCF);
  EXPECT_EQ(f.screens[1].substr(2, 40), "/dev/full" + std::string(31, '_'));
  EXPECT_EQ(f.machine.speaker.tones, (std::vector<platform::Tone>{{200, 1}}));
}

// A copy that is not whole never takes the place of the file the user named: a document that
// cannot be opened or read to its end is reported with the cannot-open-file dialog (and ends the
// prompt), a write or the end of the file (its fsync, close or rename) that fails with the
// prompt's message; the old file stays as it was and no working file is left behind.
TEST(CopyToFile, ACopyThatIsNotWholeLeavesTheOldFile) {
  const std::string long_document = "$Title{Long}\r\n" + std::string(1100, 'w');
  enum Where { missing_document, failed_read, full_disk, failed_commit };
  const struct {
    Where where;
    const char* row9;   // the dialog's row, or nullptr
    const char* row10;  // the prompt's message, or nullptr
  } cases[] = {
      {missing_document, " Cannot open file: \\QF\\PSA0\\PSA00099.txt ", nullptr},
      {failed_read, " Cannot open file: \\QF\\PSA0\\PSA00024.txt ", nullptr},
      {full_disk, nullptr, " Write failed, copy incomplete -- any key "},
      {failed_commit, nullptr, " Write failed, copy incomplete -- any key "},
  };
  for (const auto& c : cases) {
    CopyFixture f;
    f.disc.write("QF/PSA0/PSA00024.txt", long_document);
    const std::string path = document_path(c.where == missing_document ? "PSA00099.txt" : "PSA00024.txt");
    // A whole copy first, to count the calls one takes: the faults fall on the same calls of the
    // second copy.
    f.keys("C:\\OLD.TXT Enter");
    platform::HeadlessDos& dos = f.machine.dos;
    const int reads = dos.calls(platform::DosOp::read), writes = dos.calls(platform::DosOp::write);
    f.copy(document_path("PSA00024.txt"));
    const int copy_reads = dos.calls(platform::DosOp::read) - reads;
    const int copy_writes = dos.calls(platform::DosOp::write) - writes;
    ASSERT_GE(copy_reads, 3);  // 512, 512, the rest, the end
    f.home.write("OLD.TXT", "old notes");
    const int r0 = dos.calls(platform::DosOp::read), w0 = dos.calls(platform::DosOp::write);
    const int n0 = dos.calls(platform::DosOp::commit);
    switch (c.where) {
      case failed_read: dos.faults = {{platform::DosOp::read, r0 + copy_reads - 1}}; break;
      case full_disk: dos.faults = {{platform::DosOp::write, w0 + copy_writes - 1, platform::FaultEffect::short_count}}; break;
      case failed_commit: dos.faults = {{platform::DosOp::commit, n0 + 1}}; break;
      default: break;
    }
    std::string row9, row10;
    f.machine.keyboard.on_snapshot([&] {
      row9 = f.row(9);
      row10 = f.row(10).substr(28, 51);
    });
    f.keys("C:\\OLD.TXT Enter @screen x Esc");
    f.copy(path);
    if (c.row9) {
      EXPECT_EQ(row9.substr((79 - std::string(c.row9).size()) / 2, std::string(c.row9).size()), c.row9) << c.where;
      EXPECT_EQ(f.machine.keyboard.keys_left(), 1u) << c.where;  // the prompt ended: Esc is left
    }
    if (c.row10) {
      EXPECT_EQ(row10.substr(0, std::string(c.row10).size()), c.row10) << c.where;
    }
    EXPECT_EQ(f.home.read("OLD.TXT"), "old notes") << c.where;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.home.path()), {}), 1) << c.where;
    EXPECT_FALSE(f.p().ui.window(WindowId::copy_to_file).open) << c.where;
  }
}

// On a packed disc a table is shown from a file of its own: the copy reads that file, whatever
// the package holds.
TEST(CopyToFile, ATableShownFromItsOwnFileIsCopiedFromIt) {
  CopyFixture f;
  f.packed(true);
  f.disc.write("QF/PS/PSA.pkg", "");
  f.keys("C:\\T.TXT Enter");
  f.copy(f.table_path, PathPlace::own_file);
  EXPECT_EQ(f.home.read("T.TXT"), f.header(f.table_path, true) + TABLE);
}

TEST(CopyToFile, AHomeFolderThatIsNotSetIsSaidSo) {
  CopyFixture f;
  f.machine.dos.set_environment({});
  f.keys("~/notes.txt Enter @screen x Esc");
  f.copy(f.doc_path);
  ASSERT_EQ(f.screens.size(), 1u);
  EXPECT_EQ(f.screens[0].substr(2, 45), " HOME is not set: no folder for ~ -- any key ");
}

}  // namespace
}  // namespace qf

namespace qf {
namespace {

// A copy to a shared folder where another user has planted links, at the copy's name and at
// the names a working file was once given: the copy is written, and the files the links point
// at are untouched.
TEST(CopyToFile, LinksPlantedInASharedFolderAreNotFollowed) {
  CopyFixture f;
  test::TempFolder shared, victim;
  const std::filesystem::path secret = victim.write("profile", "victim's own");
  for (const char* name : {"psalm.txt", ".qfcopy.tmp", "QFCOPY.$$$"})
    std::filesystem::create_symlink(secret, shared.path() / name);
  const std::string target = (shared.path() / "psalm.txt").string();
  ASSERT_LE(target.size(), 40u);
  f.keys(target + " Enter");
  f.copy(f.doc_path);
  EXPECT_EQ(test::read_file(secret), "victim's own");
  EXPECT_FALSE(std::filesystem::is_symlink(target));
  EXPECT_EQ(test::read_file(target), f.header(f.doc_path, false) + DOCUMENT);
  EXPECT_FALSE(f.p().ui.window(WindowId::copy_to_file).open);
}

// A disk that fills up during the copy: the prompt says the copy is incomplete and the old file
// is kept. A really full disk where one can be mounted, else the writer's planted fault.
TEST(CopyToFile, AFullDiskIsReportedAndKeepsTheOldCopy) {
  CopyFixture f;
  test::SmallDisk disk(32);
  test::TempFolder plain;
  const std::filesystem::path dir = disk.mounted() ? disk.path() : plain.path();
  const std::filesystem::path old = dir / "psalm.txt";
  std::ofstream(old, std::ios::binary) << "old notes";
  if (disk.mounted()) {
    std::ofstream(dir / "filler", std::ios::binary) << std::string(31 * 1024, 'f');
  } else {
    f.machine.dos.plant_write_faults({.disk_full_after = 100});
  }
  f.disc.write("QF/PSA0/PSA00024.txt", "$Title{Long}\r\n" + std::string(8000, 'w'));
  f.keys(old.string() + " Enter @screen x Esc");
  f.copy(document_path("PSA00024.txt"));
  ASSERT_EQ(f.screens.size(), 1u);
  EXPECT_EQ(f.screens[0].substr(2, 42), " Write failed, copy incomplete -- any key ");
  EXPECT_EQ(f.machine.speaker.tones, (std::vector<platform::Tone>{{200, 1}}));
  EXPECT_EQ(test::read_file(old), "old notes");
  std::filesystem::remove(dir / "filler");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

}  // namespace
}  // namespace qf
