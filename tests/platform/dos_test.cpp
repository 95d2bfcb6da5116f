// DOS services over host folders: names without regard to case, paths confined to their drive,
// text-mode streams, console teletype.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "platform/file.h"
#include "platform/folder_dos.h"
#include "platform/video.h"
#include "platform/headless/headless_platform.h"
#include "platform/disc_image.h"
#include "tests/support/iso_writer.h"
#include "tests/support/temp_folder.h"

namespace qf::platform {
namespace {

// Most tests here start from a fresh Drives: two temporary folders mapped as C: and D: of a
// headless platform, with C: current and the sample files on D:. A third folder stays unmapped, so
// its file must not be reachable through a DOS path. Tests read through the DOS layer and compare
// the result with what lies in the host folders. The console test needs no drives and uses a bare
// platform.
struct Drives {
  test::TempFolder c, d, outside;
  HeadlessPlatform m;
  Drives() {
    m.dos.map_drive('C', c.path());
    m.dos.map_drive('D', d.path());
    m.dos.select_drive('C');
    d.write("MENUTEXT.IDX", "idx");
    d.write("helptext", "help");
    d.write("QF/Ab12/ab120001.txt", "doc");
    outside.write("secret.txt", "secret");
  }
  std::string read_all(std::string_view path) {
    File f = File::open(m.dos, path, "rb");
    if (!f) return "<none>";
    std::string s(100, '\0');
    s.resize(f.read(s.data(), s.size()));
    return s;
  }
};

TEST(Dos, NamesResolveWithoutRegardToCase) {
  Drives t;
  // The trailing dot of an empty extension is optional, and slashes work like backslashes. E: has
  // no folder mapped, and a directory such as QF cannot be opened as a file.
  const std::pair<const char*, const char*> cases[] = {
      {"D:\\MENUTEXT.IDX", "idx"},        {"d:\\menutext.idx", "idx"},      {"D:\\helptext.", "help"},
      {"D:\\HELPTEXT", "help"},           {"D:\\qf\\AB12\\AB120001.TXT", "doc"}, {"D:/qf/ab12/ab120001.txt", "doc"},
      {"D:\\QF\\..\\MENUTEXT.IDX", "idx"}, {"D:\\missing.txt", "<none>"},    {"E:\\MENUTEXT.IDX", "<none>"},
      {"D:\\QF", "<none>"},
  };
  for (auto [path, content] : cases) EXPECT_EQ(t.read_all(path), content) << path;
}

TEST(Dos, PathsNeverLeaveTheirDrive) {
  Drives t;
  // The path climbs more levels than D: has and then names the unmapped folder. It would find the
  // file if ".." could step from D:'s folder into a parent that both share.
  const std::string escape = "D:\\..\\..\\..\\..\\" + t.outside.path().filename().string() + "\\secret.txt";
  EXPECT_EQ(t.read_all(escape), "<none>");
  EXPECT_EQ(t.read_all("D:\\..\\MENUTEXT.IDX"), "idx");  // ".." stops at the root
  std::error_code ec;
  std::filesystem::create_symlink(t.outside.path(), t.d.path() / "link", ec);
  ASSERT_FALSE(ec);
  EXPECT_EQ(t.read_all("D:\\link\\secret.txt"), "<none>");
  // A create needs its own check, because the target does not exist yet and only its folder shows
  // that the path leaves the drive.
  EXPECT_LT(t.m.dos.create("D:\\link\\new.txt"), 0);
  EXPECT_FALSE(std::filesystem::exists(t.outside.path() / "new.txt"));
  // A link to a file outside is refused too; a link that stays inside the drive is followed.
  std::filesystem::create_symlink(t.outside.path() / "secret.txt", t.d.path() / "secret.txt", ec);
  ASSERT_FALSE(ec);
  EXPECT_EQ(t.read_all("D:\\secret.txt"), "<none>");
  std::filesystem::create_symlink(t.d.path() / "QF", t.d.path() / "inside", ec);
  ASSERT_FALSE(ec);
  EXPECT_EQ(t.read_all("D:\\inside\\AB12\\AB120001.TXT"), "doc");
}

// A disc folder's file is opened by its name in one call: a link there is still looked at to
// see where it leads, and a pipe or a folder under a file's name gives no text and never waits.
TEST(Dos, OneCallOpensOfADiscFolderKeepItsLinksInside) {
  Drives t;
  t.m.dos.map_drive('D', t.d.path(), true);
  ASSERT_TRUE(t.m.dos.select_drive('D'));
  std::error_code ec;
  std::filesystem::create_symlink(t.outside.path() / "secret.txt", t.d.path() / "secret.txt", ec);
  ASSERT_FALSE(ec);
  std::filesystem::create_symlink(t.d.path() / "MENUTEXT.IDX", t.d.path() / "same.idx", ec);
  ASSERT_FALSE(ec);
  std::filesystem::create_symlink(t.outside.path(), t.d.path() / "link", ec);
  ASSERT_FALSE(ec);
  ASSERT_EQ(::mkfifo((t.d.path() / "pipe.txt").c_str(), 0600), 0);
  std::filesystem::create_directories(t.d.path() / "folder.txt");
  const std::pair<const char*, const char*> cases[] = {
      {"D:\\MENUTEXT.IDX", "idx"},        {"D:\\secret.txt", "<none>"}, {"D:\\same.idx", "idx"},
      {"D:\\link\\secret.txt", "<none>"}, {"D:\\pipe.txt", ""},         {"D:\\folder.txt", ""},
  };
  for (auto [path, content] : cases) EXPECT_EQ(t.read_all(path), content) << path;
}

// Counts the folder listings the name lookup makes.
struct ScreenNobodySees {
  TextVideo video;
};
class ListingDos : private ScreenNobodySees, public FolderDos {
 public:
  ListingDos() : FolderDos(video) {}
  std::map<std::filesystem::path, int> listings;
  int total() const {
    int n = 0;
    for (const auto& [dir, count] : listings) n += count;
    return n;
  }
  void write_stdout(std::string_view) override {}

 protected:
  std::vector<FolderEntry> list_folder(const std::filesystem::path& dir) override {
    ++listings[dir];
    return FolderDos::list_folder(dir);
  }
};

bool opens(ListingDos& dos, std::string_view path) {
  const int h = dos.open(path, OpenMode::read);
  if (h >= 0) dos.close(h);
  return h >= 0;
}

TEST(Dos, DiscFolderIsListedOncePerDiscStart) {
  test::TempFolder disc;
  disc.write("Menutext.idx", "idx");
  disc.write("helptext.", "help");
  disc.write("QF/Ab12/ab120001.txt", "doc");
  ListingDos dos;
  dos.map_drive('D', disc.path(), true);
  ASSERT_TRUE(dos.select_drive('D'));

  // Names match as before, whatever their case; a missing name asked twice lists its folder once.
  for (const char* path : {"D:\\MENUTEXT.IDX", "d:\\menutext.idx", "D:\\HELPTEXT", "D:\\helptext.",
                           "D:\\QF\\AB12\\AB120001.TXT", "\\qf\\ab12\\..\\Ab12\\ab120001.txt"})
    EXPECT_TRUE(opens(dos, path)) << path;
  EXPECT_FALSE(opens(dos, "D:\\EXCLUDE.WRD"));
  EXPECT_FALSE(opens(dos, "D:\\exclude.wrd"));
  EXPECT_FALSE(dos.exists("D:\\QF\\AB12\\MISSING.TXT"));
  EXPECT_FALSE(dos.exists("D:\\QF\\AB12\\MISSING.TXT"));
  EXPECT_EQ(dos.listings.size(), 3u);  // the root, QF and QF/Ab12
  EXPECT_EQ(dos.total(), 3);

  // What the disc holds now is seen from the next disc start on, not before.
  disc.write("exclude.wrd", "the");
  std::filesystem::remove(disc.path() / "Menutext.idx");
  EXPECT_FALSE(opens(dos, "D:\\EXCLUDE.WRD"));
  ASSERT_TRUE(dos.select_drive('D'));
  EXPECT_TRUE(opens(dos, "D:\\EXCLUDE.WRD"));
  EXPECT_FALSE(opens(dos, "D:\\MENUTEXT.IDX"));
  EXPECT_EQ(dos.listings[disc.path()], 2);

  // A kept listing does not let a link lead out of the drive; one that stays inside is followed.
  test::TempFolder outside;
  outside.write("secret.txt", "secret");
  std::error_code ec;
  std::filesystem::create_symlink(outside.path(), disc.path() / "link", ec);
  ASSERT_FALSE(ec);
  std::filesystem::create_symlink(disc.path() / "QF", disc.path() / "inside", ec);
  ASSERT_FALSE(ec);
  ASSERT_TRUE(dos.select_drive('D'));
  EXPECT_FALSE(opens(dos, "D:\\LINK\\SECRET.TXT"));
  EXPECT_FALSE(dos.exists("D:\\LINK\\SECRET.TXT"));
  EXPECT_TRUE(opens(dos, "D:\\INSIDE\\AB12\\AB120001.TXT"));
}

// A positioned read gives what a seek and a read give, wherever the offset lies, on a folder
// and on an image, and through the seek-and-read form every other DOS has.
TEST(Dos, ReadAtGivesTheBytesOfASeekAndARead) {
  std::string bytes(10000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i * 7 % 26);
  test::TempFolder folder, images;
  folder.write("DB/WORDS.MAS", bytes);
  const auto image = images.path() / "disc.iso";
  test::write_iso(test::iso_tree(folder.path()), image);
  HeadlessPlatform m;
  m.dos.map_drive('D', folder.path(), true);
  m.dos.map_disc_drive('E', [&](std::string& error, std::vector<std::string>&) { return open_iso_image(image, error); });

  struct Read {
    std::uint64_t offset;
    long count;
  };
  const Read reads[] = {{0, 10}, {4090, 12}, {9995, 10}, {10000, 4}, {12000, 4}, {1ull << 40, 4}, {5, 0}};
  for (const char* path : {"D:\\db\\words.mas", "E:\\db\\words.mas"}) {
    const int h = m.dos.open(path, OpenMode::read);
    ASSERT_GE(h, 0) << path;
    for (const bool seek_and_read : {false, true}) {
      for (const Read& r : reads) {
        std::string got(static_cast<std::size_t>(r.count), '?');
        const long n = seek_and_read ? m.dos.Dos::read_at(h, r.offset, got.data(), r.count)
                                     : m.dos.read_at(h, r.offset, got.data(), r.count);
        const std::string want = r.offset < bytes.size() ? bytes.substr(r.offset, static_cast<std::size_t>(r.count)) : "";
        EXPECT_EQ(n, static_cast<long>(want.size())) << path << " at " << r.offset << (seek_and_read ? " (seek)" : "");
        EXPECT_EQ(got.substr(0, want.size()), want) << path << " at " << r.offset;
      }
    }
    // Reads by position leave the stream's own reads where a seek puts them.
    ASSERT_EQ(m.dos.seek(h, 100, SeekOrigin::set), 100);
    std::string at(4, '?');
    m.dos.read_at(h, 9000, at.data(), 4);
    std::string next(4, '?');
    EXPECT_EQ(m.dos.read(h, next.data(), 4), 4);
    EXPECT_EQ(next, bytes.substr(100, 4)) << path;
    m.dos.close(h);
    std::string none(4, '?');
    EXPECT_EQ(m.dos.read_at(h, 0, none.data(), 4), -1) << path;
  }
}

// A name there as written needs no listing and is looked at once a disc start: gone from the
// host, it is still the disc's until the disc is started again.
TEST(Dos, ANameFoundAsWrittenIsKeptUntilTheNextDiscStart) {
  test::TempFolder disc;
  disc.write("DB/words.idx", "idx");
  ListingDos dos;
  dos.map_drive('D', disc.path(), true);
  ASSERT_TRUE(dos.select_drive('D'));
  EXPECT_TRUE(opens(dos, "D:\\DB\\words.idx"));
  std::filesystem::remove(disc.path() / "DB" / "words.idx");
  EXPECT_TRUE(dos.exists("D:\\DB\\words.idx"));
  EXPECT_EQ(dos.total(), 0);
  ASSERT_TRUE(dos.select_drive('D'));
  EXPECT_FALSE(opens(dos, "D:\\DB\\words.idx"));
  EXPECT_FALSE(dos.exists("D:\\DB\\words.idx"));
}

TEST(Dos, WritableDriveSeesNewFilesAtOnce) {
  test::TempFolder home;
  ListingDos dos;
  dos.map_drive('C', home.path());
  ASSERT_TRUE(dos.select_drive('C'));
  EXPECT_FALSE(opens(dos, "C:\\NOTES.TXT"));
  home.write("notes.txt", "made outside");
  EXPECT_TRUE(opens(dos, "C:\\NOTES.TXT"));
  // As made by the program itself, and gone once removed.
  const int h = dos.create("C:\\Saved.Txt");
  ASSERT_GE(h, 0);
  dos.close(h);
  EXPECT_TRUE(opens(dos, "c:\\saved.txt"));
  ASSERT_TRUE(dos.remove("C:\\SAVED.TXT"));
  EXPECT_FALSE(opens(dos, "C:\\saved.txt"));
}

TEST(Dos, CurrentDriveAndDirectory) {
  Drives t;
  EXPECT_EQ(t.read_all("MENUTEXT.IDX"), "<none>");  // C: is current
  ASSERT_TRUE(t.m.dos.select_drive('d'));
  EXPECT_EQ(t.read_all("MENUTEXT.IDX"), "idx");
  ASSERT_TRUE(t.m.dos.change_directory("\\qf\\ab12"));
  // The answer has the spelling of the host folders, Ab12, not that of the request.
  EXPECT_EQ(t.m.dos.current_directory('D'), "\\QF\\Ab12");
  EXPECT_EQ(t.read_all("ab120001.txt"), "doc");
  EXPECT_EQ(t.read_all("\\MENUTEXT.IDX"), "idx");
  EXPECT_FALSE(t.m.dos.change_directory("\\nowhere"));
  EXPECT_FALSE(t.m.dos.select_drive('Q'));
  // Neither the failed directory change nor the failed drive change moves the current drive.
  EXPECT_EQ(t.m.dos.current_drive(), 'D');
}

TEST(Dos, CreateReplacesAndDatesAreDosDates) {
  Drives t;
  {
    // The block closes the file before the next open. The second open spells the name in lower
    // case and must empty this same file: "ab" is left, not "ab3456" and not a second file.
    File f = File::open(t.m.dos, "C:\\PRINTER.CFG", "wb");
    ASSERT_TRUE(f);
    f.write("123456");
  }
  {
    File f = File::open(t.m.dos, "C:\\printer.cfg", "wb");
    f.write("ab");
  }
  EXPECT_EQ(t.c.read("PRINTER.CFG"), "ab");
  auto date = t.m.dos.file_date("C:\\PRINTER.CFG");
  ASSERT_TRUE(date);
  // A DOS date keeps the years since 1980 in its top seven bits, so the shift by 9 leaves 40 for
  // 2020.
  EXPECT_GE(*date >> 9, 2020 - 1980);
  EXPECT_FALSE(t.m.dos.file_date("C:\\qfsg.exe"));
}

TEST(File, TextModeTranslatesLineEnds) {
  Drives t;
  // The literal is split after \x1A because the "af" of "after" would otherwise be read as more
  // hex digits of the escape.
  t.d.write("t.txt", "one\r\ntwo\rthree\nfour\r\n\x1A" "after");
  File f = File::open(t.m.dos, "D:\\t.txt", "rt");
  ASSERT_TRUE(f);
  // Eight bytes hold seven characters and the terminating null, so "two\rthree\n" comes in two
  // pieces, "two\rthr" and "ee\n". The lone carriage return is kept, since only a CR LF pair
  // becomes a line feed.
  char buf[8];
  EXPECT_STREQ(f.gets(buf, sizeof buf), "one\n");
  // Four characters were returned, but five bytes of the file were used.
  EXPECT_EQ(f.tell(), 5);  // raw file offset
  EXPECT_STREQ(f.gets(buf, sizeof buf), "two\rthr");  // size - 1 characters at most
  EXPECT_STREQ(f.gets(buf, sizeof buf), "ee\n");
  EXPECT_STREQ(f.gets(buf, sizeof buf), "four\n");
  EXPECT_FALSE(f.eof());
  EXPECT_EQ(f.gets(buf, sizeof buf), nullptr);  // Ctrl-Z ends the text
  EXPECT_TRUE(f.eof());
  // Offset 5 is the start of "two". Seeking there also clears the end-of-file state set by the
  // Ctrl-Z.
  ASSERT_EQ(f.seek(5, SeekOrigin::set), 0);
  EXPECT_FALSE(f.eof());
  EXPECT_STREQ(f.gets(buf, sizeof buf), "two\rthr");
  File b = File::open(t.m.dos, "D:\\t.txt", "rb");
  EXPECT_STREQ(b.gets(buf, sizeof buf), "one\r\n");
}

// Records read here and there: the bytes are those at each offset, and a file read by blocks
// costs one read of the file per block, however the offsets jump around inside it.
TEST(File, ReadAtServesOffsetsFromItsBlock) {
  Drives t;
  std::string bytes;
  for (int i = 0; i < 3 * 4096 + 100; ++i) bytes.push_back(static_cast<char>('a' + i % 23));
  t.d.write("r.dat", bytes);
  File f = File::open(t.m.dos, "D:\\r.dat", "rb");
  ASSERT_TRUE(f);
  struct Case {
    long offset;
    std::size_t count;
    std::size_t got;
    int reads_after;  // reads of the file made so far
  } cases[] = {
      {4096 + 10, 20, 20, 1},      // the second block
      {4096 + 3000, 126, 126, 1},  // the same block: no read
      {4096, 5, 5, 1},
      {20, 10, 10, 2},             // backwards into the first block
      {4090, 12, 12, 3},           // across a block's end: the next block follows
      {3 * 4096 + 90, 20, 10, 4},  // the short last block
      {3 * 4096 + 50, 10, 10, 4},
      {3 * 4096 + 100, 4, 0, 4},   // at the end: nothing, and no read to learn it
  };
  const int reads_before = t.m.dos.calls(DosOp::read);
  for (const Case& c : cases) {
    std::string got(c.count, '\0');
    EXPECT_EQ(f.read_at(c.offset, got.data(), c.count), c.got) << c.offset;
    got.resize(c.got);
    EXPECT_EQ(got, bytes.substr(static_cast<std::size_t>(c.offset), c.got)) << c.offset;
    EXPECT_EQ(t.m.dos.calls(DosOp::read) - reads_before, c.reads_after) << c.offset;
  }
  // A stream read after read_at goes on from where it stopped.
  std::string next(6, '\0');
  ASSERT_EQ(f.read_at(100, next.data(), 3), 3u);
  EXPECT_EQ(f.tell(), 103);
  ASSERT_EQ(f.read(next.data(), next.size()), next.size());
  EXPECT_EQ(next, bytes.substr(103, 6));
}

TEST(File, WritesTextWithCrLf) {
  Drives t;
  {
    // A mode with neither "t" nor "b" is text, so each line feed is written as CR LF.
    File f = File::open(t.m.dos, "C:\\out.txt", "w");
    f.write("a\nb\n");
    EXPECT_EQ(f.close(), 0);
  }
  EXPECT_EQ(t.c.read("out.txt"), "a\r\nb\r\n");
  {
    File f = File::open(t.m.dos, "C:\\out.txt", "ab");
    f.write("c");
  }
  EXPECT_EQ(t.c.read("out.txt"), "a\r\nb\r\nc");
}

TEST(Console, TeletypeWritesAtTheCursorAndScrolls) {
  HeadlessPlatform m;
  m.dos.console_write("before\n");
  // Until the program takes over the screen, output is collected as plain text. Afterwards it goes
  // to video memory at the cursor.
  EXPECT_EQ(m.dos.console_output, "before\n");
  m.dos.take_over_screen();
  m.video.text_memory().fill(0);
  // Two cells are left on the last row: x and y fill columns 78 and 79 of row 24, and the wrap
  // scrolls them to row 23. z lands at the start of row 24. The line feed then scrolls again,
  // leaving x and y on row 22 and z on row 23.
  m.video.set_cursor(24, 78);
  m.dos.console_write("xyz\n");
  // Wrapping after column 79 scrolled once, the line feed once more.
  EXPECT_EQ(m.video.char_at(22, 78), 'x');
  EXPECT_EQ(m.video.char_at(22, 79), 'y');
  EXPECT_EQ(m.video.char_at(23, 0), 'z');
  EXPECT_EQ(m.video.char_at(24, 0), ' ');
  EXPECT_EQ(m.video.cursor_row(), 24);
  EXPECT_EQ(m.video.cursor_column(), 0);
  // The bell is counted and takes no cell, so the cursor stays put.
  m.dos.console_write("\a");
  EXPECT_EQ(m.dos.bells, 1);
  EXPECT_EQ(m.video.cursor_column(), 0);
}

}  // namespace
}  // namespace qf::platform
