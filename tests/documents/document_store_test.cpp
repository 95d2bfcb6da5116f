// Names, kinds and paths of documents, and reading them from plain files and from packages.
#include "documents/document_store.h"

#include <gtest/gtest.h>

#include "shell/program.h"
#include "tests/documents/disc_fixture.h"

namespace qf {
namespace {

using platform::SeekOrigin;
using test::DiscFixture;
using test::Member;
using test::package_bytes;

TEST(DocumentStore, KindsFromTheExtension) {
  const std::pair<const char*, int> cases[] = {
      {"ABCD0001.txt", 0}, {"ABCD0001.TXT", 0}, {"ABCD0001.Tid", 1}, {"x.tfg", 2},   {"x.tabx", 3},
      {"x.scf", 4},        {"x.tif", 5},        {"x.aud", 6},        {"x.AUR", 7},   {"x.fli", 8},
      {"ABCD0001", -1},    {"x.doc", -1},       {"x.ta", -1},        {"x.", -1},     {"a.b.txt", -1},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(static_cast<int>(document_kind(name)), kind) << name;
}

TEST(DocumentStore, PathsFromTheName) {
  DiscFixture f;
  EXPECT_EQ(document_path("GEN00001.txt"), "\\QF\\GEN0\\GEN00001.txt");
  EXPECT_EQ(document_directory("GEN00001.txt"), "\\QF\\GEN0\\");
  EXPECT_EQ(f.store().selection_path("GENF0001.tab"), "D:\\QF\\GENF\\GENF0001.tab");
  EXPECT_EQ(f.store().selection_path("MAP1.scf"), "D:\\QF\\MAP1\\MAP1.scf");
  EXPECT_EQ(f.store().selection_path("T1.tab"), "D:\\QF\\0000\\T1.tab");
  EXPECT_EQ(package_name_of("\\QF\\GEN0\\GEN00001.txt"), "GEN.pkg");
  EXPECT_EQ(f.store().package_path("GEN.pkg"), "D:\\QF\\GE\\GEN.pkg");
  EXPECT_EQ(member_name_of("\\QF\\GEN0\\GEN00001.txt"), "00001");
  EXPECT_EQ(member_name_of("\\QF\\AB\\AB"), "");
  EXPECT_EQ(member_name_of("\\QF\\ABCD\\ABCD"), "D");
  EXPECT_EQ(name_of_path("D:\\QF\\GEN0\\GEN00001.txt"), "GEN00001.txt");
  EXPECT_EQ(name_of_path("D:X.TXT"), "X.TXT");
}

TEST(DocumentStore, PlainDocumentReadsAsAFile) {
  DiscFixture f;
  f.disc.write("QF/GEN0/GEN00001.txt", "one\r\ntwo\r\n");
  DocumentFile d = f.store().open("GEN00001.txt");
  ASSERT_TRUE(d);
  char line[80];
  ASSERT_NE(d.read_line(line, 80), nullptr);
  EXPECT_STREQ(line, "one\r\n");
  EXPECT_EQ(d.tell(), 5);
  EXPECT_EQ(d.length(), 10);
  EXPECT_EQ(d.seek_raw(5, SeekOrigin::set), 5);
  char raw[16] = {};
  EXPECT_EQ(d.read_raw(raw, 16), 5);
  EXPECT_STREQ(raw, "two\r\n");
  d.close();
  EXPECT_FALSE(d);
  EXPECT_EQ(d.read_line(line, 80), nullptr);
  EXPECT_TRUE(d.at_end());
  EXPECT_FALSE(f.store().open("GEN00002.txt"));
  // The same file by its path, and in text mode.
  DocumentFile t = f.store().open_path("D:\\QF\\GEN0\\GEN00001.txt", ReadMode::text);
  ASSERT_TRUE(t);
  ASSERT_NE(t.read_line(line, 80), nullptr);
  EXPECT_STREQ(line, "one\n");
}

TEST(DocumentStore, AStoreMadeBeforeAnyDiscOpensNothing) {
  DocumentStore none;
  EXPECT_FALSE(none.open("GEN00001.txt"));
  EXPECT_FALSE(none.open_file("C:\\X.TXT", ReadMode::binary));
}

struct PackedDisc : DiscFixture {
  std::string name = "GEN00002.txt";
  PackedDisc() {
    packed(true);
    disc.write("QF/GE/GEN.pkg", package_bytes({{"00001", "first\r\n\r\n"}, {"00002", "ab\r\ncd\r\nef\r\n"}}));
  }
};

TEST(DocumentStore, PackedLinesReadAsThePlainFileDoes) {
  for (ReadMode mode : {ReadMode::binary, ReadMode::text}) {
    const bool binary = mode == ReadMode::binary;
    PackedDisc f;
    DiscFixture plain;
    plain.disc.write("QF/GEN0/GEN00002.txt", "ab\r\ncd\r\nef\r\n");
    DocumentFile d = f.store().open(f.name, mode);
    DocumentFile e = plain.store().open(f.name, mode);
    ASSERT_TRUE(d);
    ASSERT_TRUE(e);
    EXPECT_EQ(d.tell(), 0);
    // Lines, and the end met only by a read that finds nothing more, as with a file of its own.
    char line[80];
    std::vector<std::string> lines, plain_lines;
    while (!d.at_end()) lines.emplace_back(d.read_line(line, 80) ? line : "<none>");
    while (!e.at_end()) plain_lines.emplace_back(e.read_line(line, 80) ? line : "<none>");
    EXPECT_EQ(lines, plain_lines) << binary;
    const std::string end = binary ? "\r\n" : "\n";
    EXPECT_EQ(lines, (std::vector<std::string>{"ab" + end, "cd" + end, "ef" + end, "<none>"})) << binary;
    // A small buffer counts a line end as one character in text mode and never reaches the next member.
    ASSERT_EQ(d.seek(8, SeekOrigin::set), 0);
    EXPECT_EQ(d.tell(), 8);
    EXPECT_FALSE(d.at_end());
    EXPECT_STREQ(d.read_line(line, 4), ("ef" + end).substr(0, 3).c_str()) << binary;
    ASSERT_EQ(d.seek(10, SeekOrigin::set), 0);
    EXPECT_STREQ(d.read_line(line, 80), end.c_str()) << binary;
    EXPECT_EQ(d.read_line(line, 80), nullptr);
  }
}

TEST(DocumentStore, PackedRawReadsAndSeeksAreMemberRelative) {
  PackedDisc f;
  DocumentFile d = f.store().open(f.name);
  ASSERT_TRUE(d);
  EXPECT_EQ(d.length(), 12);
  EXPECT_EQ(d.seek_raw(4, SeekOrigin::set), 4);
  char raw[64] = {};
  EXPECT_EQ(d.read_raw(raw, 64), 8);
  EXPECT_STREQ(raw, "cd\r\nef\r\n");
  EXPECT_EQ(d.read_raw(raw, 64), 0);
  EXPECT_EQ(d.seek_raw(-3, SeekOrigin::end), 9);
  EXPECT_EQ(d.read_raw(raw, 64), 3);
  ASSERT_GE(d.seek_raw(40, SeekOrigin::set), 0);
  EXPECT_EQ(d.read_raw(raw, 64), -2);
  // The first member lies before the second: no seek reaches it.
  EXPECT_EQ(d.seek_raw(-2, SeekOrigin::set), -1);
  EXPECT_EQ(d.seek_raw(-45, SeekOrigin::current), -1);
  EXPECT_EQ(d.seek(-2, SeekOrigin::set), -1);
  EXPECT_EQ(d.read_raw(raw, 64), -2);
}

TEST(DocumentStore, PackedOpenFailsCleanly) {
  struct Damage {
    const char* what;
    std::string bytes;
    const char* member;
  };
  std::string high_count = package_bytes({{"00001", "x\r\n"}});
  high_count[16] = 1;
  std::string huge_count = package_bytes({{"00001", "x\r\n"}});
  huge_count[14] = '\xff';
  huge_count[15] = '\x7f';
  std::string past_end = package_bytes({{"00001", "x\r\n"}});
  past_end[22 + 10] = '\x40';  // length 64 in a file of 39 bytes
  std::string negative = package_bytes({{"00001", "x\r\n"}});
  negative[15] = '\xff';
  const Damage cases[] = {
      {"missing member", package_bytes({{"00001", "x\r\n"}}), "GEN00009.txt"},
      {"high half of the count set", high_count, "GEN00001.txt"},
      {"count beyond the file", huge_count, "GEN00001.txt"},
      {"member past the end of the file", past_end, "GEN00001.txt"},
      {"negative count", negative, "GEN00001.txt"},
      {"empty directory", package_bytes({}), "GEN00001.txt"},
      {"short header", std::string(10, 'P'), "GEN00001.txt"},
      {"no package", "", "XYZ00001.txt"},
  };
  for (const Damage& c : cases) {
    DiscFixture f;
    f.packed(true);
    f.disc.write("QF/GE/GEN.pkg", c.bytes);
    DocumentFile d = f.store().open(c.member);
    EXPECT_FALSE(d) << c.what;
    char line[8];
    EXPECT_EQ(d.read_line(line, 8), nullptr) << c.what;
    EXPECT_TRUE(d.at_end()) << c.what;
    EXPECT_EQ(d.seek(0, SeekOrigin::set), -1) << c.what;
    EXPECT_EQ(d.seek_raw(0, SeekOrigin::set), -1) << c.what;
    EXPECT_EQ(d.read_raw(line, 8), -1) << c.what;
    EXPECT_EQ(d.tell(), -1) << c.what;
  }
}

// Members of one package and of two packages, open at the same time, each read only its own
// bytes wherever the others were left.
TEST(DocumentStore, DocumentsOpenTogetherKeepTheirOwnSpans) {
  PackedDisc f;
  f.disc.write("QF/EX/EXO.pkg", package_bytes({{"00001", "exodus\r\n"}}));
  DocumentFile first = f.store().open("GEN00001.txt");
  DocumentFile second = f.store().open("GEN00002.txt");
  DocumentFile other = f.store().open("EXO00001.txt", ReadMode::text);
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  ASSERT_TRUE(other);
  char line[80];
  EXPECT_STREQ(second.read_line(line, 80), "ab\r\n");
  EXPECT_STREQ(first.read_line(line, 80), "first\r\n");
  EXPECT_STREQ(other.read_line(line, 80), "exodus\n");
  EXPECT_STREQ(first.read_line(line, 80), "\r\n");
  EXPECT_EQ(first.read_line(line, 80), nullptr);
  EXPECT_STREQ(second.read_line(line, 80), "cd\r\n");
  char raw[64] = {};
  EXPECT_EQ(second.seek_raw(0, SeekOrigin::set), 0);
  EXPECT_EQ(second.read_raw(raw, 64), 12);
  EXPECT_EQ(std::string(raw), "ab\r\ncd\r\nef\r\n");
  EXPECT_EQ(other.read_line(line, 80), nullptr);
}

// A package's directory is read on the first open of one of its members and kept for the disc:
// later opens find their members without reading it again.
TEST(DocumentStore, APackageDirectoryIsReadOnce) {
  PackedDisc f;
  ASSERT_TRUE(f.store().open("GEN00001.txt"));
  // The header is spoilt in place: a store that read it again would refuse the package.
  std::string bytes = package_bytes({{"00001", "first\r\n\r\n"}, {"00002", "ab\r\ncd\r\nef\r\n"}});
  bytes[16] = 1;
  f.disc.write("QF/GE/GEN.pkg", bytes);
  DocumentFile d = f.store().open("GEN00002.txt");
  ASSERT_TRUE(d);
  char line[80];
  EXPECT_STREQ(d.read_line(line, 80), "ab\r\n");
  // A fresh store, as the next disc start makes, reads the directory anew.
  f.packed(true);
  EXPECT_FALSE(f.store().open("GEN00002.txt"));
}

}  // namespace
}  // namespace qf
