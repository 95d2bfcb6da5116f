// The header of a document as the viewer, the table viewer and printing see it.
#include "documents/document_header.h"

#include <gtest/gtest.h>

#include "shell/program.h"
#include "tests/documents/disc_fixture.h"

namespace qf {
namespace {

struct Parsed {
  DocumentHeader h;
  std::string first_body_line;  // the line the body position points at
};

// Writes the text to a scratch disc, parses it there, then cuts the line at body_position out of
// the original string, so a test can name the body line it expects instead of an offset. A
// position that is negative or past the end leaves first_body_line empty, the same result as a
// body that starts on a blank line.
Parsed parse(std::string_view text) {
  test::DiscFixture f;
  f.disc.write("h.txt", text);
  // Binary mode keeps each \r\n as two bytes, so the file position also serves as an index into
  // the string.
  platform::File file = platform::File::open(f.p().platform.dos, "h.txt", "rb");
  FileLineSource source(file);
  Parsed out;
  parse_document_header(source, out.h);
  const std::string all(text);
  if (out.h.body_position >= 0 && static_cast<std::size_t>(out.h.body_position) <= all.size()) {
    out.first_body_line = all.substr(static_cast<std::size_t>(out.h.body_position));
    out.first_body_line = out.first_body_line.substr(0, out.first_body_line.find('\r'));
  }
  return out;
}

// The blank line and the two-character line are passed over, so the body starts at offset 6.
TEST(DocumentHeader, TextWithoutAHeader) {
  const Parsed r = parse("\r\nab\r\nThe text begins.\r\nMore.\r\n");
  EXPECT_EQ(r.first_body_line, "The text begins.");
  EXPECT_TRUE(r.h.title.empty());
  EXPECT_TRUE(r.h.comments.empty());
}

// Field names match in either case, a blank line among the comments does not end the header, and
// the one-character comment "#x" is dropped. The journal has no closing brace, yet the volume
// after it is still read.
TEST(DocumentHeader, CommentsThenFields) {
  const Parsed r = parse(
      "# first comment\r\n"
      "\r\n"
      "#x\r\n"
      "# second\r\n"
      "$Unique_ID{GEN00001}\r\n"
      "$TITLE{  Genesis 1}\r\n"
      "$journal{King James Version\r\n"
      "$Volume{Old Testament}\r\n"
      "$Date{1611}\r\n"
      "Body line\r\n");
  EXPECT_EQ(r.h.comments, (std::vector<std::string>{" first comment", " second"}));
  EXPECT_EQ(r.h.unique_id, "GEN00001");
  EXPECT_EQ(r.h.title, "Genesis 1");
  EXPECT_EQ(r.h.journal, "King James Version");
  EXPECT_EQ(r.h.volume, "Old Testament");
  EXPECT_EQ(r.h.date, "1611");
  EXPECT_EQ(r.first_body_line, "Body line");
}

TEST(DocumentHeader, Authors) {
  const std::string forty(40, 'n');
  const Parsed r = parse("$AUTHOR{Moses; Aaron}\r\n$author{" + forty + ";x;;\r\ny}\r\nBody\r\n");
  // Both author fields add to the one list.
  EXPECT_EQ(r.h.authors, (std::vector<std::string>{"Moses", "Aaron", std::string(30, 'n'), "x", "", "y"}));
  EXPECT_EQ(r.first_body_line, "Body");
}

TEST(DocumentHeader, TitleOverThreeLines) {
  const Parsed r = parse("$Title{The First Book\r\n     of Moses,\r\ncalled Genesis }\r\nBody\r\n");
  // Each line break becomes one space and the indent of a continued line goes, while the space
  // before the closing brace stays.
  EXPECT_EQ(r.h.title, "The First Book of Moses, called Genesis ");
  EXPECT_EQ(r.first_body_line, "Body");
}

TEST(DocumentHeader, SelectionList) {
  const Parsed r = parse(
      "$Log{\r\n"
      "Map of Eden*GENM0001.scf, GEN00001.aud}\r\n"
      "Table*GENT0001.tab\r\n"
      "Body\r\n");
  ASSERT_EQ(r.h.selection_count(), 1);
  EXPECT_EQ(r.h.selections[0].description, "Map of Eden");
  EXPECT_EQ(r.h.selections[0].name, "GENM0001.scf");
  EXPECT_EQ(r.h.selections[0].name2, "GEN00001.aud");
  // The brace after the first item closes the list, so the next line is body although it is shaped
  // like an item.
  EXPECT_EQ(r.first_body_line, "Table*GENT0001.tab");

  const Parsed two = parse("$Log{First*T1.tab\r\nSecond*A_B-C.txt,x.aud\r\n}\r\n$Date{1}\r\nBody\r\n");
  ASSERT_EQ(two.h.selection_count(), 2);
  EXPECT_EQ(two.h.selections[1].name, "A_B-C.txt");
  EXPECT_EQ(two.h.selections[1].name2, "x.aud");
  EXPECT_EQ(two.h.date, "1");
  EXPECT_EQ(two.first_body_line, "Body");
}

TEST(DocumentHeader, UnknownFieldsAndBlankLines) {
  const Parsed r = parse("$Keywords{one\r\ntwo}\r\n$Date{1}\r\n\r\n$Volume{2}\r\nBody\r\n");
  EXPECT_EQ(r.h.date, "1");
  // Once a field has been read, a blank line ends the header: the volume after it is not read, and
  // the body starts at the blank line itself, offset 31.
  EXPECT_TRUE(r.h.volume.empty());
  EXPECT_EQ(r.first_body_line, "");
  EXPECT_EQ(r.h.body_position, static_cast<std::int32_t>(std::string("$Keywords{one\r\ntwo}\r\n$Date{1}\r\n").size()));
}

TEST(DocumentHeader, LimitsAreKept) {
  std::string subject = "$Subject{";
  for (int i = 0; i < 25; ++i) subject += std::string(99, 's') + "\r\n";
  const Parsed r = parse(subject + "tail line}\r\n$Date{" + std::string(40, 'd') + "}\r\n");
  EXPECT_EQ(r.h.subject.size(), SUBJECT_LIMIT);
  // The lines after the subject's limit are the body.
  EXPECT_EQ(r.first_body_line, std::string(99, 's'));

  std::string log = "$Log{";
  for (int i = 0; i < 55; ++i) log += "A description much longer than the seventy-five characters a menu row can hold*NAME" + std::to_string(i) + "ABCDEFGHIJ.tab\r\n";
  const Parsed s = parse(log + "}\r\nBody\r\n");
  ASSERT_EQ(s.h.selection_count(), MAX_SELECTIONS);
  EXPECT_EQ(s.h.selections[0].description.size(), DESCRIPTION_LIMIT);
  // The name is cut to 12 characters, which here loses the extension.
  EXPECT_EQ(s.h.selections[0].name, "NAME0ABCDEFG");
  // A full list is passed over through its closing brace: the body is still found.
  EXPECT_EQ(s.first_body_line, "Body");

  std::string authors = "$Author{";
  // Ten names go on each line, the tenth ended by the line break instead of a semicolon.
  for (int i = 0; i < 140; ++i) authors += "Name" + std::to_string(i) + (i % 10 == 9 ? "\r\n" : "; ");
  const Parsed a = parse(authors + "}\r\nBody\r\n");
  EXPECT_EQ(a.h.author_count(), MAX_AUTHORS);
  EXPECT_EQ(a.first_body_line, "Body");

  std::string comments;
  for (int i = 0; i < 30; ++i) comments += "#" + std::string(40, 'c') + "\r\n";
  const Parsed c = parse(comments + "Body\r\n");
  // Comments beyond the 24 kept are still passed over, not taken for the body.
  EXPECT_EQ(c.h.comments.size(), 24u);
  EXPECT_EQ(c.first_body_line, "Body");
}

TEST(DocumentHeader, LongLinesAreReadInPieces) {
  // A field line longer than the line buffer: its tail is read as the next line.
  const Parsed r = parse("$Date{" + std::string(600, 'x') + "}\r\nBody\r\n");
  EXPECT_EQ(r.h.date, std::string(20, 'x'));
  // The first piece holds 499 characters, the 6 of "$Date{" and 493 x's. The remaining 107 and the
  // brace become the body.
  EXPECT_EQ(r.first_body_line, std::string(600 - 493, 'x') + "}");
}

TEST(DocumentHeader, LogLineWithoutItemIsPassedOver) {
  const Parsed r = parse("$Log{\r\nno item here\r\nFig*F1.scf}\r\nBody\r\n");
  ASSERT_EQ(r.h.selection_count(), 1);
  EXPECT_EQ(r.h.selections[0].name, "F1.scf");
  EXPECT_EQ(r.first_body_line, "Body");
}

TEST(DocumentHeader, BodyPositionIsRelativeToThePackageMember) {
  test::DiscFixture f;
  f.packed(true);
  f.disc.write("QF/GE/GEN.pkg", test::package_bytes({{"00001", "other\r\n"}, {"00002", "$Title{T}\r\nBody\r\n\r\n"}}));
  DocumentFile d = f.store().open("GEN00002.txt");
  ASSERT_TRUE(d);
  const DocumentHeader h = read_document_header(d);
  EXPECT_EQ(h.title, "T");
  // "$Title{T}" and its line end take 11 bytes, counted from the start of member 00002 and not of
  // the package, where another member comes first.
  EXPECT_EQ(h.body_position, 11);
}

}  // namespace
}  // namespace qf
