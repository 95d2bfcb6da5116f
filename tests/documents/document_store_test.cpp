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
  for (const auto& [name, kind] : cases) EXPECT_EQ(document_kind(name), kind) << name;
}

TEST(DocumentStore, PathsFromTheName) {
  DiscFixture f;
  EXPECT_EQ(document_path("GEN00001.txt"), "\\QF\\GEN0\\GEN00001.txt");
  EXPECT_EQ(document_directory("GEN00001.txt"), "\\QF\\GEN0\\");
  EXPECT_EQ(selection_path(f.p(), "GENF0001.tab"), "D:\\QF\\GENF\\GENF0001.tab");
  EXPECT_EQ(selection_path(f.p(), "MAP1.scf"), "D:\\QF\\MAP1\\MAP1.scf");
  EXPECT_EQ(selection_path(f.p(), "T1.tab"), "D:\\QF\\0000\\T1.tab");
  EXPECT_EQ(package_name_of("\\QF\\GEN0\\GEN00001.txt"), "GEN.pkg");
  EXPECT_EQ(package_path(f.p(), "GEN.pkg"), "D:\\QF\\GE\\GEN.pkg");
  EXPECT_EQ(member_name_of("\\QF\\GEN0\\GEN00001.txt"), "00001");
  EXPECT_EQ(member_name_of("\\QF\\AB\\AB"), "");
  EXPECT_EQ(member_name_of("\\QF\\ABCD\\ABCD"), "D");
}

TEST(DocumentStore, PlainDocumentReadsAsAFile) {
  DiscFixture f;
  f.disc.write("QF/GEN0/GEN00001.txt", "one\r\ntwo\r\n");
  const std::string path = document_path("GEN00001.txt");
  DocumentFile d = open_document(f.p(), path, "rb");
  ASSERT_TRUE(d);
  char line[80];
  ASSERT_NE(read_document_line(f.p(), path, line, 80, d), nullptr);
  EXPECT_STREQ(line, "one\r\n");
  EXPECT_EQ(document_length(f.p(), path, d.handle()), 10);
  EXPECT_EQ(seek_document_raw(f.p(), path, d.handle(), 5, SeekOrigin::set), 5);
  char raw[16] = {};
  EXPECT_EQ(read_document_raw(f.p(), path, d.handle(), raw, 16), 5);
  EXPECT_STREQ(raw, "two\r\n");
  close_document(f.p(), path, d);
  EXPECT_FALSE(d);
  EXPECT_FALSE(open_document(f.p(), document_path("GEN00002.txt"), "rb"));
}

struct PackedDisc : DiscFixture {
  std::string path = document_path("GEN00002.txt");
  PackedDisc() {
    packed(true);
    disc.write("QF/GE/GEN.pkg", package_bytes({{"00001", "first\r\n\r\n"}, {"00002", "ab\r\ncd\r\nef\r\n"}}));
  }
};

TEST(DocumentStore, PackedLinesReadAsThePlainFileDoes) {
  for (const char* mode : {"rb", "rt"}) {
    PackedDisc f;
    DiscFixture plain;
    plain.disc.write("QF/GEN0/GEN00002.txt", "ab\r\ncd\r\nef\r\n");
    DocumentFile d = open_document(f.p(), f.path, mode);
    DocumentFile e = open_document(plain.p(), f.path, mode);
    ASSERT_TRUE(d);
    ASSERT_TRUE(e);
    // Lines, and the end met only by a read that finds nothing more, as with a file of its own.
    char line[80];
    std::vector<std::string> lines, plain_lines;
    while (!document_at_end(f.p(), f.path, d))
      lines.emplace_back(read_document_line(f.p(), f.path, line, 80, d) ? line : "<none>");
    while (!document_at_end(plain.p(), f.path, e))
      plain_lines.emplace_back(read_document_line(plain.p(), f.path, line, 80, e) ? line : "<none>");
    EXPECT_EQ(lines, plain_lines) << mode;
    const std::string end = std::string(mode) == "rb" ? "\r\n" : "\n";
    EXPECT_EQ(lines, (std::vector<std::string>{"ab" + end, "cd" + end, "ef" + end, "<none>"})) << mode;
    // A small buffer counts a line end as one character in text mode and never reaches the next member.
    ASSERT_EQ(seek_document(f.p(), f.path, d, 8, SeekOrigin::set), 0);
    EXPECT_FALSE(document_at_end(f.p(), f.path, d));
    EXPECT_STREQ(read_document_line(f.p(), f.path, line, 4, d), ("ef" + end).substr(0, 3).c_str()) << mode;
    ASSERT_EQ(seek_document(f.p(), f.path, d, 10, SeekOrigin::set), 0);
    EXPECT_STREQ(read_document_line(f.p(), f.path, line, 80, d), end.c_str()) << mode;
    EXPECT_EQ(read_document_line(f.p(), f.path, line, 80, d), nullptr);
  }
}

TEST(DocumentStore, PackedRawReadsAndSeeksAreMemberRelative) {
  PackedDisc f;
  DocumentFile d = open_document(f.p(), f.path, "rb");
  ASSERT_TRUE(d);
  const int fd = d.handle();
  EXPECT_EQ(document_length(f.p(), f.path, fd), 12);
  ASSERT_GE(seek_document_raw(f.p(), f.path, fd, 4, SeekOrigin::set), 0);
  char raw[64] = {};
  EXPECT_EQ(read_document_raw(f.p(), f.path, fd, raw, 64), 8);
  EXPECT_STREQ(raw, "cd\r\nef\r\n");
  EXPECT_EQ(read_document_raw(f.p(), f.path, fd, raw, 64), 0);
  ASSERT_GE(seek_document_raw(f.p(), f.path, fd, -3, SeekOrigin::end), 0);
  EXPECT_EQ(read_document_raw(f.p(), f.path, fd, raw, 64), 3);
  ASSERT_GE(seek_document_raw(f.p(), f.path, fd, 40, SeekOrigin::set), 0);
  EXPECT_EQ(read_document_raw(f.p(), f.path, fd, raw, 64), -2);
  // The first member lies before the second: reading there is outside the member.
  ASSERT_EQ(f.machine.dos.seek(fd, 50, SeekOrigin::set), 50);
  EXPECT_EQ(read_document_raw(f.p(), f.path, fd, raw, 64), -2);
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
    const std::string path = document_path(c.member);
    DocumentFile d = open_document(f.p(), path, "rb");
    EXPECT_FALSE(d) << c.what;
    char line[8];
    EXPECT_EQ(read_document_line(f.p(), path, line, 8, d), nullptr) << c.what;
    EXPECT_TRUE(document_at_end(f.p(), path, d)) << c.what;
    EXPECT_FALSE(find_member(f.p(), path)) << c.what;
  }
}

TEST(DocumentStore, OperationsOnAMemberNotInTheOpenPackageFail) {
  PackedDisc f;
  DocumentFile d = open_document(f.p(), f.path, "rb");
  ASSERT_TRUE(d);
  const std::string other = document_path("GEN00007.txt");
  char buf[8];
  EXPECT_EQ(seek_document(f.p(), other, d, 0, SeekOrigin::set), -1);
  EXPECT_EQ(read_document_line(f.p(), other, buf, 8, d), nullptr);
  EXPECT_TRUE(document_at_end(f.p(), other, d));
  EXPECT_EQ(seek_document_raw(f.p(), other, d.handle(), 0, SeekOrigin::set), -1);
  EXPECT_EQ(read_document_raw(f.p(), other, d.handle(), buf, 8), -2);
  EXPECT_EQ(document_length(f.p(), other, d.handle()), -1);
}

}  // namespace
}  // namespace qf
