// The disc builder: the bytes it writes and the sources it refuses.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/qfmkdisc/builder.h"
#include "tools/qfmkdisc/catalogue.h"
#include "tools/qfmkdisc/charset.h"
#include "tools/qfmkdisc/listing.h"

namespace {
namespace fs = std::filesystem;

// A source folder in a temporary directory, and the disc built from it.
class Fixture : public ::testing::Test {
 protected:
  // The folder name joins suite, test and process id, so tests running at the same time in
  // separate processes do not share one. remove_all clears what an earlier process with the same
  // id may have left. Only the source folder is made here: the disc folder must be absent until a
  // build succeeds, since several tests check just that.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() /
            ("qfmkdisc-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
             std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(source());
  }
  void TearDown() override { fs::remove_all(root_); }

  // Source and disc lie side by side under root_, so a working folder that a build left next to
  // the disc can be found by listing root_.
  fs::path source() const { return root_ / "src"; }
  fs::path disc() const { return root_ / "disc"; }

  // Makes the parent folders as needed and replaces a file of the same name, which lets a test
  // call simple_disc first and then overwrite one of its files. Binary mode keeps line ends as
  // given. The stream is a temporary, so the file is closed before the next statement runs.
  void write(const std::string& rel, const std::string& text) {
    const fs::path p = source() / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }

  // One database "db" with code CODE and the given contents.
  void simple_disc(const std::string& contents, const std::string& extra = "") {
    // `extra` goes straight after the last line of database.txt, so it must hold whole lines that
    // end in a newline. The prefix DB is where names such as DB000.txt come from.
    write("disc.txt", "database: db\n");
    write("db/database.txt", "code: CODE\ntitle: A database\nprefix: DB\n" + extra);
    write("db/contents.txt", contents);
  }

  // Returns the builder's result, 0 for a disc made and -1 for a refused source, with the reason
  // in error_. A second call in the same test builds over the disc of the first.
  int build(bool packed = false) {
    qfmkdisc::BuildOptions options;
    options.packed = packed;
    return qfmkdisc::build_disc(source(), disc(), options, error_, &summary_);
  }

  // A file that is missing gives an empty string, not a failure, so a test that compares two files
  // first asserts that they are not empty.
  std::string read(const std::string& rel) const {
    std::ifstream in(disc() / rel, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Record n (from 1) of MENUTEXT.DAT without its line end.
  std::string record(unsigned n) const { return read("MENUTEXT.DAT").substr((n - 1) * 128, 126); }

  std::string error_;
  qfmkdisc::BuildSummary summary_;
  fs::path root_;
};

// Reads the decimal number in columns 20 to 24 of a record and skips blanks, so "12   " gives 12
// and a blank field gives 0. Five digits are enough for the largest record number, 65535.
unsigned number_field(const std::string& r) {
  unsigned v = 0;
  for (std::size_t i = 20; i < 25; ++i) {
    if (r[i] >= '0' && r[i] <= '9') v = v * 10 + static_cast<unsigned>(r[i] - '0');
  }
  return v;
}

// The text fills 100 columns from column 26 and is padded with blanks. Trimming also drops a blank
// that belongs to the text, so code that joins continuation records takes the raw columns instead.
std::string text_field(const std::string& r) {
  std::string t = r.substr(26, 100);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// Nine columns from column 2, just the length of a name like "DB000.txt"; shorter codes are padded
// with blanks, which are cut here.
std::string first_code(const std::string& r) {
  std::string c = r.substr(2, 9);
  while (!c.empty() && c.back() == ' ') c.pop_back();
  return c;
}

// Reads four bytes with the lowest first: 01 02 00 00 gives 513. The cast to unsigned char keeps
// bytes from 0x80 up from being sign-extended and spoiling the higher bits.
std::uint32_t u32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int b = 3; b >= 0; --b) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(b)]);
  return v;
}

// Walks a contents list the way the program lists it: records after `start` while
// they are S, A or C. Gives "text[=code]" per entry, sub-lists in brackets.
std::string walk(const Fixture* f, const std::function<std::string(unsigned)>& rec, unsigned start,
                 std::size_t records) {
  (void)f;
  std::string out;
  // `start` is the head of the list and not an entry, so reading begins one record later. The
  // first record of another kind ends the list; the record count ends it when the list is the last
  // thing in the file.
  unsigned n = start + 1;
  while (n <= records) {
    const std::string r = rec(n);
    if (r[0] != 'S' && r[0] != 'A' && r[0] != 'C') break;
    // A C record continues the entry before it. The "+" makes the join visible in the result, so
    // an unexpected continuation would fail the comparison.
    if (r[0] == 'C') {
      out += "+" + text_field(r);
    } else {
      if (!out.empty()) out += "; ";
      // A nonzero number in an S record is the head of a sub-list, which the recursion walks; zero
      // marks a leaf. In an A record the number is not consulted.
      const unsigned sub = r[0] == 'S' ? number_field(r) : 0;
      out += text_field(r);
      if (sub > 0) {
        out += " [" + walk(f, rec, sub, records) + "]";
      } else {
        // Clip names such as "00100010.aud" take twelve columns, three more than first_code reads,
        // so A records are cut separately.
        out += "=" + (r[0] == 'A' ? r.substr(2, 12) : first_code(r));
      }
    }
    ++n;
  }
  return out;
}

using Builder = Fixture;

// a.txt is listed twice, once under its own title and once with a text after the bar. Both entries
// must lead to the same DB000.txt, and the second must show the given text instead of the title.
TEST_F(Builder, CatalogueRecordsAndContentsTree) {
  simple_disc(
      "Part one\n"
      "    doc: a.txt\n"
      "    Deeper\n"
      "        doc: b.txt | Bee, by another name\n"
      "doc: a.txt | A again\n");
  write("db/a.txt", "Title: Alpha\n\nAlpha's text.\n");
  write("db/b.txt", "Title: Beta\n\nBeta's text.\n");
  ASSERT_EQ(build(), 0) << error_;

  const std::string dat = read("MENUTEXT.DAT");
  // The arithmetic below rests on records of exactly 128 bytes: 126 of content and the CR LF
  // checked in the loop.
  ASSERT_EQ(dat.size() % 128, 0u);
  const std::size_t records = dat.size() / 128;
  for (std::size_t i = 0; i < records; ++i) EXPECT_EQ(dat.substr(i * 128 + 126, 2), "\r\n") << i;

  // Header, skipped record, the database entry pointing at its section head.
  EXPECT_EQ(record(1)[0], '*');
  EXPECT_EQ(record(1).find("packed"), std::string::npos);
  EXPECT_NE(record(2)[0], '*');
  // Fields of a database entry: the code in columns 11 to 19, the number of its section head from
  // column 20, the title from column 26. Columns 2 to 10, where first_code looks, are not the code
  // here.
  const std::string entry = record(3);
  EXPECT_EQ(entry.substr(0, 2), "S:");
  EXPECT_EQ(entry.substr(11, 9), "CODE     ");
  EXPECT_EQ(text_field(entry), "A database");
  EXPECT_NE(record(4)[0], 'S');  // the list of databases ends here
  const unsigned head = number_field(entry);
  EXPECT_EQ(first_code(record(head)), "TX_CODE");

  auto rec = [this](unsigned n) { return record(n); };
  EXPECT_EQ(walk(this, rec, head, records),
            "Part one [Alpha=DB000.txt; Deeper [Bee, by another name=DB001.txt]]; A again=DB000.txt");

  // Leaves carry 0 in the number field.
  for (unsigned n = head + 1; n <= records; ++n) {
    const std::string r = record(n);
    if (r[0] == 'S' && r[1] == ':' && !first_code(r).empty()) {
      EXPECT_EQ(r.substr(20, 6), "0     ");
    }
  }

  // The index maps each document number to its title entry.
  const std::string idx = read("MENUTEXT.IDX");
  // Four bytes per document, so 8 bytes mean two documents: listing a.txt twice did not number it
  // twice.
  ASSERT_EQ(idx.size(), 8u);
  // Document n has its entry at byte 4 * n, and the value there is a record number counted from 1,
  // as record() takes it.
  const std::string t0 = record(u32(idx, 0));
  const std::string t1 = record(u32(idx, 4));
  EXPECT_EQ(t0.substr(0, 12), "S DB000.txt ");
  EXPECT_EQ(text_field(t0), "Alpha");
  EXPECT_EQ(t1.substr(0, 12), "S DB001.txt ");
  EXPECT_EQ(text_field(t1), "Beta");
}

// The figure has a clip indented beneath it, so the two form one entry, shown with a "+". The
// count of one document shows that neither the figure nor the second mention of a.txt counts as a
// document, and the long text must come back whole from its continuation records.
TEST_F(Builder, ListsTheDiscAsItWasWritten) {
  simple_disc(
      "Part one\n"
      "    doc: a.txt\n"
      "    figure: p.pgm | A picture\n"
      "        audio: 00100010.aud\n"
      "doc: a.txt | A again, with a text long enough to need a continuation record in the catalogue "
      "and a second line on the screen\n");
  write("db/a.txt", "Title: Alpha\n\nAlpha's text.\n");
  write("db/p.pgm", "P2 1 1 255 0\n");
  ASSERT_EQ(build(true), 0) << error_;
  std::string listing;
  ASSERT_TRUE(qfmkdisc::list_disc(disc(), listing, error_)) << error_;
  EXPECT_EQ(listing,
            "Documents in packages\n"
            "1 document, 14 catalogue records\n"
            "\n"
            "CODE: A database  [TX_CODE]\n"
            "  Part one\n"
            "    Alpha  = DB000.txt\n"
            "    A picture  = DBFFK.scf + 00100010.aud\n"
            "  A again, with a text long enough to need a continuation record in the catalogue and "
            "a second line on the screen  = DB000.txt\n");
  // The source folder exists but holds no catalogue, so the listing must fail.
  EXPECT_FALSE(qfmkdisc::list_disc(source(), listing, error_));
}

// The listing reads a folder's catalogue whole: no more of it than a catalogue's record numbers
// reach (a file of any size is not taken into memory), and never an image.
TEST_F(Builder, ListingRefusesWhatIsNoDiscFolder) {
  simple_disc("doc: a.txt\n");
  write("db/a.txt", "Title: Alpha\n\nAlpha's text.\n");
  ASSERT_EQ(build(), 0) << error_;
  std::string listing;
  // 65535 records of 128 bytes are 8388480 bytes; one byte more is the smallest size to be
  // refused. Growing the file fills it with zeros, so the message also shows that size is judged
  // before content.
  fs::resize_file(disc() / "MENUTEXT.DAT", 65535u * 128u + 1u);
  EXPECT_FALSE(qfmkdisc::list_disc(disc(), listing, error_));
  EXPECT_EQ(error_, (disc() / "MENUTEXT.DAT").string() + ": holds more than the 65535 records a catalogue can have");
  // Any regular file will do for an image here: the refusal depends on the path being a file, not
  // on its bytes.
  const fs::path image = disc() / "MENUTEXT.IDX";
  EXPECT_FALSE(qfmkdisc::list_disc(image, listing, error_));
  EXPECT_NE(error_.find("is a file, and --list reads a disc folder"), std::string::npos) << error_;
}

// "documents: ." takes in the folder of the database with its subfolders. b.txt is numbered first
// because the contents name it; a.txt then comes before more/c.txt by path.
TEST_F(Builder, DocumentsOnlyASearchFinds) {
  simple_disc("doc: more/b.txt\n", "documents: .\n");
  write("db/more/b.txt", "Title: Beta\n\nText.\n");
  write("db/more/c.txt", "Title: Gamma\n\nText.\n");
  write("db/a.txt", "Title: Alpha\n\nText.\n");
  ASSERT_EQ(build(), 0) << error_;
  const std::string idx = read("MENUTEXT.IDX");
  // Three documents of four bytes each. contents.txt and database.txt lie in the same folder and
  // must not be counted.
  ASSERT_EQ(idx.size(), 12u);
  // The contents' documents first, then the others in the order of their paths.
  EXPECT_EQ(text_field(record(u32(idx, 0))), "Beta");
  EXPECT_EQ(text_field(record(u32(idx, 4))), "Alpha");
  EXPECT_EQ(text_field(record(u32(idx, 8))), "Gamma");
  EXPECT_EQ(summary_.documents, 3u);
  EXPECT_EQ(summary_.document_names, (std::vector<std::string>{"DB000.txt", "DB001.txt", "DB002.txt"}));
  // The keys are paths relative to the source folder, with the database folder in front, not
  // relative to the database.
  EXPECT_EQ(summary_.file_names.at("db/more/c.txt"), "DB002.txt");
  EXPECT_EQ(summary_.file_names.at("db/a.txt"), "DB001.txt");
  const unsigned head = number_field(record(3));
  auto rec = [this](unsigned n) { return record(n); };
  // Alpha and Gamma have title entries and index places but no entry in the contents list.
  EXPECT_EQ(walk(this, rec, head, read("MENUTEXT.DAT").size() / 128), "Beta=DB000.txt");
}

// The same source is built plain and then packed into the same folder. The plain files are read
// into memory before the second build replaces them, and serve as the expected bytes of the
// package members.
TEST_F(Builder, PackedMarkAndPackageDirectory) {
  simple_disc("doc: a.txt\ndoc: b.txt\ntable: t.tab | A table\n");
  write("db/a.txt", "Title: Alpha\nTable: Its table = t.tab\n\nAlpha's text.\n");
  write("db/b.txt", "Title: Beta\n\nBeta's text.\n");
  write("db/t.tab", "Title: Numbers\n\none  two\n");
  ASSERT_EQ(build(false), 0) << error_;
  const std::string plain_a = read("QF/DB00/DB000.txt");
  const std::string plain_b = read("QF/DB00/DB001.txt");
  const std::string table = read("QF/DBFF/DBFFK.tab");
  // Without these two checks a missing file would read as empty, and comparing empty with empty
  // would pass.
  ASSERT_FALSE(plain_a.empty());
  ASSERT_FALSE(table.empty());

  ASSERT_EQ(build(true), 0) << error_;
  EXPECT_NE(record(1).find("packed"), std::string::npos);
  EXPECT_FALSE(fs::exists(disc() / "QF/DB00/DB000.txt"));
  // The table is a selection too, read as a plain file in either layout.
  EXPECT_EQ(read("QF/DBFF/DBFFK.tab"), table);

  const std::string pkg = read("QF/DB/DB0.pkg");
  // A header of 22 bytes and two directory entries of 14 make 50 bytes, the least the reads below
  // need.
  ASSERT_GE(pkg.size(), 22u + 2 * 14);
  // The member count is two bytes, low byte first.
  EXPECT_EQ(static_cast<unsigned char>(pkg[14]) | static_cast<unsigned char>(pkg[15]) << 8, 2);
  EXPECT_EQ(pkg[16], 0);
  EXPECT_EQ(pkg[17], 0);
  std::map<std::string, std::string> members;
  for (int i = 0; i < 2; ++i) {
    // Each directory entry holds a zero-ended name in its first 6 bytes, then the offset of the
    // data from the start of the package at +6 and its length at +10.
    const std::size_t e = 22 + 14 * static_cast<std::size_t>(i);
    const std::string name(pkg.c_str() + e);
    members[name] = pkg.substr(u32(pkg, e + 6), u32(pkg, e + 10));
  }
  // Each member ends with its last line's CR LF, as the plain file does.
  for (const auto& [name, data] : members) EXPECT_EQ(data.substr(data.size() - 2), "\r\n") << name;
  // A member is named by what follows the package's name: "00" in DB0.pkg is DB000, and "FK" in
  // DBF.pkg is DBFFK.
  EXPECT_EQ(members["00"], plain_a);
  EXPECT_EQ(members["01"], plain_b);
  const std::string tpkg = read("QF/DB/DBF.pkg");  // the table, opened from the contents
  ASSERT_GE(tpkg.size(), 36u);
  EXPECT_EQ(std::string(tpkg.c_str() + 22), "FK");
  // One entry begins at byte 22, so its offset is at 22 + 6 = 28 and its length at 22 + 10 = 32.
  EXPECT_EQ(tpkg.substr(u32(tpkg, 28), u32(tpkg, 32)), table);
}

// Covers how each kind of header field is written. The comment moves to the front, a continued
// title is joined with one blank, and tables, clips and figures go into $Log in source order, the
// last of them closing the brace.
TEST_F(Builder, DocumentHeaderAndBody) {
  simple_disc("doc: a.txt\n", "wrap: 40\n");
  write("db/a.txt",
        "Title: A title that is\n"
        "  continued\n"
        "Author: Doe, Jane; Roe, Richard\n"
        "Subject: Things\n"
        "Date: 1993\n"
        "Comment: made by hand\n"
        "Table: Figures = t.tab\n"
        "Audio: A reading = 01023005.aud\n"
        "Figure: A map = map.pgm, 00100010.aud\n"
        "\n"
        "$5 is the price, and\tthis line is long enough to be wrapped at forty.\n");
  // The table and the figure get names in the order the header mentions them, DBFFK and DBFFL.
  // Clips keep the names they have in the source.
  write("db/t.tab", "Title: T\n\nx\n");
  write("db/map.pgm", "P2 2 1 255 0 255\n");
  ASSERT_EQ(build(), 0) << error_;
  // The first body line is 20 characters, 4 blanks for the tab and 12 more, 36 in all. Adding "
  // long" would make 41, over the width of 40 set by "wrap: 40", so the line breaks there.
  EXPECT_EQ(read("QF/DB00/DB000.txt"),
            "#made by hand\r\n"
            "$Title{A title that is continued}\r\n"
            "$Author{Doe, Jane; Roe, Richard}\r\n"
            "$Subject{Things}\r\n"
            "$Date{1993}\r\n"
            "$Log{\r\n"
            "Figures*DBFFK.tab\r\n"
            "A reading*01023005.aud\r\n"
            "A map*DBFFL.scf, 00100010.aud}\r\n"
            "\r\n"  // keeps the body's '$' line out of the header
            "$5 is the price, and    this line is\r\n"
            "long enough to be wrapped at forty.\r\n");
  const std::string picture = read("QF/DBFF/DBFFL.scf");
  ASSERT_GT(picture.size(), 778u);
  EXPECT_EQ(picture.substr(0, 9), "QF FIGURE");
}

// Long fields run over several lines, each short enough for the program's 499-character
// line reads, and come back whole when the lines are joined as the program joins them.
TEST_F(Builder, LongHeaderFieldsRunOverLines) {
  // Forty names with their separators come to 948 characters, and the 150 subject words below to
  // 1539, so neither field can fit on one line of 499.
  std::string authors;
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) {
    names.push_back("Surname" + std::to_string(i) + ", Given Names");
    authors += (i ? "; " : "") + names.back();
  }
  std::string subject;
  for (int i = 0; i < 150; ++i) subject += (i ? " " : "") + std::string("subject") + std::to_string(i);
  simple_disc("doc: a.txt\n");
  write("db/a.txt", "Title: Alpha\nAuthor: " + authors + "\nSubject: " + subject + "\n\nText.\n");
  ASSERT_EQ(build(), 0) << error_;
  std::istringstream doc(read("QF/DB00/DB000.txt"));
  std::vector<std::string> got_names;
  std::string got_subject;
  std::string field;
  // A small reader of the header: `field` holds the name of the field whose lines are being
  // collected and is empty outside the two fields of interest. getline leaves the CR on the line,
  // so it is checked and removed before the length is measured.
  for (std::string line; std::getline(doc, line);) {
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), '\r');
    line.pop_back();
    ASSERT_LE(line.size(), 499u);
    if (line.rfind("$Author{", 0) == 0 || line.rfind("$Subject{", 0) == 0) {
      // In "$Author{" the brace is at position 7, so six characters from position 1 give "Author".
      // What follows the brace is the first part of the value.
      field = line.substr(1, line.find('{') - 1);
      line = line.substr(line.find('{') + 1);
    } else if (field.empty() || line[0] == '$') {
      field.clear();
      continue;
    }
    const bool last = line.find('}') != std::string::npos;
    // When the line has no closing brace, find gives npos and the whole line is kept.
    line = line.substr(0, line.find('}'));
    if (field == "Author") {
      // Names are split at ';' within one line and never joined across lines. If the builder broke
      // a line inside a name, it would come out as two and the comparison below would fail.
      std::istringstream parts(line);
      for (std::string name; std::getline(parts, name, ';');) {
        while (!name.empty() && name.front() == ' ') name.erase(0, 1);
        if (!name.empty()) got_names.push_back(name);
      }
    } else {
      // A line break in the subject stands for one blank, so the lines are joined with a blank to
      // get the source text back.
      got_subject += (got_subject.empty() ? "" : " ") + line;
    }
    if (last) field.clear();
  }
  EXPECT_EQ(got_names, names);
  EXPECT_EQ(got_subject, subject);
}

// Entry texts over 100 characters continue in C records; the program's wrapping of
// them must keep each list line within 76 characters and lose no word.
TEST(EntryText, SplitsIntoRecordsThatWrapWithinListLines) {
  // Seven of these words fill 69 columns and an eighth would need 79, over 76. Later lines lose 4
  // columns to the indent and again hold seven. So 10 words take 2 lines, 15 take 3 (7 + 7 + 1),
  // and 50 take 8.
  const std::string word10 = "abcdefghi ";
  struct Case {
    std::string text;
    std::size_t records;
    std::size_t lines;
  } cases[] = {
      {std::string(76, 'x'), 1, 1},
      {std::string(76, 'x') + " y", 1, 2},
      {[&] { std::string s; for (int i = 0; i < 10; ++i) s += word10; return s.substr(0, 99); }(), 1, 2},
      {[&] { std::string s; for (int i = 0; i < 15; ++i) s += word10; return s.substr(0, 149); }(), 2, 3},
      {[&] { std::string s; for (int i = 0; i < 50; ++i) s += word10; return s.substr(0, 499); }(), 0, 8},
  };
  for (const Case& c : cases) {
    std::vector<std::string> records;
    std::string error;
    ASSERT_TRUE(qfmkdisc::split_entry_text(c.text, records, error)) << error;
    // A count of 0 in the table means that the number of records is left open; the length of each
    // record and the lines are still checked.
    if (c.records > 0) {
      EXPECT_EQ(records.size(), c.records) << c.text.size();
    }
    for (const std::string& r : records) EXPECT_LE(r.size(), 100u);
    const std::vector<std::string> lines = qfmkdisc::entry_lines(records);
    EXPECT_EQ(lines.size(), c.lines) << c.text.size();
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_LE(lines[i].size(), 76u);
      std::string l = lines[i];
      if (i > 0) {
        // Lines after the first begin with four blanks. These are cut off, and one blank is put
        // back for the one at which the text was broken, so that `joined` can equal the source
        // text.
        EXPECT_EQ(l.substr(0, 4), "    ");
        l = l.substr(4);
        joined += ' ';
      }
      while (!l.empty() && l.back() == ' ') l.pop_back();
      while (!l.empty() && l.front() == ' ') l.erase(0, 1);
      joined += l;
    }
    EXPECT_EQ(joined, c.text);
  }
  std::vector<std::string> records;
  std::string error;
  // A word of 90 characters fits no list line, neither the first with 76 columns nor a later one
  // with 72, so the split must fail and not cut the word.
  EXPECT_FALSE(qfmkdisc::split_entry_text("short " + std::string(90, 'w'), records, error));
  EXPECT_NE(error.find("too long"), std::string::npos);
}

TEST(EntryText, ProgramWrapOfHandMadeRecords) {
  // A continuation that fits is joined without a separator, its leading blank kept.
  EXPECT_EQ(qfmkdisc::entry_lines({"Alpha", " beta"}), (std::vector<std::string>{"Alpha beta"}));
  // 77 characters with a blank at position 76: a full line and an empty continuation.
  EXPECT_EQ(qfmkdisc::entry_lines({std::string(76, 'x') + " "}).size(), 1u);
  // The blank after "y" is part of what entry_lines returns, so callers that compare text have to
  // trim the end of a line.
  EXPECT_EQ(qfmkdisc::entry_lines({std::string(76, 'x') + " y"}),
            (std::vector<std::string>{std::string(76, 'x'), "    y "}));
}

// The same title is kept in two places with different limits: whole in the contents entry, here
// three lines, and cut to two lines in the title entry.
TEST_F(Builder, LongTitlesMakeContinuationRecords) {
  std::string title;
  for (int i = 0; i < 30; ++i) title += "word" + std::to_string(i) + " ";
  title.pop_back();  // 199 characters
  simple_disc("doc: a.txt\n");
  write("db/a.txt", "Title: " + title + "\n\nText.\n");
  ASSERT_EQ(build(), 0) << error_;
  const std::string dat = read("MENUTEXT.DAT");
  const std::size_t records = dat.size() / 128;
  // The contents entry holds the whole title over its records.
  unsigned n = 1;
  while (n <= records && !(record(n).substr(0, 2) == "S:" && first_code(record(n)) == "DB000.txt")) ++n;
  // If no entry was found, n is past the last record, and the reads below would not be of a
  // contents entry.
  ASSERT_LE(n, records);
  // The raw 100 columns are taken, not text_field: entry_lines puts no separator between records,
  // so trimming a blank at the end of one could run two words together.
  std::vector<std::string> texts{record(n).substr(26, 100)};
  while (n + texts.size() <= records && record(n + static_cast<unsigned>(texts.size()))[0] == 'C') {
    texts.push_back(record(n + static_cast<unsigned>(texts.size())).substr(26, 100));
  }
  EXPECT_GE(texts.size(), 2u);
  const auto lines = qfmkdisc::entry_lines(texts);
  EXPECT_EQ(lines.size(), 3u);
  // The title entry keeps two lines for the title list and ends in "...".
  const std::string idx = read("MENUTEXT.IDX");
  const unsigned t = u32(idx, 0);
  std::vector<std::string> title_texts{record(t).substr(26, 100)};
  // Needs no check against the record count: just past the last record record() gives an empty
  // string, whose [0] is a zero character and not 'C'.
  while (record(t + static_cast<unsigned>(title_texts.size()))[0] == 'C') {
    title_texts.push_back(record(t + static_cast<unsigned>(title_texts.size())).substr(26, 100));
  }
  const auto title_lines = qfmkdisc::entry_lines(title_texts);
  ASSERT_EQ(title_lines.size(), 2u);
  // The padding of the record is still on the line, so it is cut before the last three characters
  // are looked at.
  std::string last = title_lines[1];
  while (last.back() == ' ') last.pop_back();
  EXPECT_EQ(last.substr(last.size() - 3), "...");
}

// An A record right after an S record is that entry's own clip. The source has both cases: a clip
// that stands alone after a document, and one indented under a document.
TEST_F(Builder, AudioDatabaseEntries) {
  simple_disc(
      "doc: a.txt\n"
      "audio: 01023005.aud | A clip on its own\n"
      "doc: a.txt | With a clip\n"
      "    audio: 00100010.aud\n",
      "kind: audio\n");
  write("db/a.txt", "Title: Alpha\n\nText.\n");
  ASSERT_EQ(build(), 0) << error_;
  const unsigned head = number_field(record(3));
  EXPECT_EQ(first_code(record(head)), "AU_CODE");
  EXPECT_EQ(record(head + 1).substr(0, 2), "S:");
  // A blank A record keeps the clip that follows from being taken as Alpha's own.
  EXPECT_EQ(record(head + 2).substr(0, 14), "A             ");
  EXPECT_EQ(record(head + 3).substr(0, 14), "A 01023005.aud");
  EXPECT_EQ(text_field(record(head + 3)), "A clip on its own");
  // Here the clip belongs to the entry, so its A record follows at once, without a blank one
  // between.
  EXPECT_EQ(record(head + 4).substr(0, 2), "S:");
  EXPECT_EQ(record(head + 5).substr(0, 14), "A 00100010.aud");
}

TEST_F(Builder, RootTextsAndExcludedWords) {
  simple_disc("doc: a.txt\n", "exclude: The, AND of\n");
  write("db/a.txt", "Title: Alpha\n\nText.\n");
  // Replaces the disc.txt that simple_disc wrote, so the database line has to be given again.
  write("disc.txt", "database: db\nsearch menu: Word | Writer\n");
  // A help page has 8 lines. The first topic fills one page and puts a single line on the second;
  // "@page" then pads that page with 7 empty lines, and "page three" starts the third. That gives
  // the 3 in "#H1 3".
  write("help.txt",
        "@topic 1 the Search menu\n"
        "Line one with \"quotes\"\n"
        "2\n3\n4\n5\n6\n7\n8\n"
        "9 on page two\n"
        "@page\n"
        "page three\n"
        "@topic 0\n"
        "Welcome help\n");
  // The blank line before "@banner" must not reach the output, while the indentation of the banner
  // line must stay.
  write("messages.txt", "@welcome\nHello\n\n@banner\n  Banner line\n@exit\nBye\n");
  write("disclaim.txt", "Use at your own risk.\n");
  write("publish.pgm", "P2 1 1 255 128\n");
  ASSERT_EQ(build(), 0) << error_;
  EXPECT_EQ(read("helptext"),
            "#H1 3\r\n"
            " \"Line one with \"quotes\"\"\r\n"
            " \"2\"\r\n \"3\"\r\n \"4\"\r\n \"5\"\r\n \"6\"\r\n \"7\"\r\n \"8\"\r\n"
            " \"9 on page two\"\r\n"
            " \"\"\r\n \"\"\r\n \"\"\r\n \"\"\r\n \"\"\r\n \"\"\r\n \"\"\r\n"
            " \"page three\"\r\n"
            "#H0 1\r\n"
            " \"Welcome help\"\r\n"
            "#HEND\r\n");
  EXPECT_EQ(read("msgtext"), "#M0\r\nHello\r\n#M1\r\n  Banner line\r\n#M2\r\nBye\r\n#MEND\r\n");
  EXPECT_EQ(read("search.dat"), "Word\r\nWriter\r\n");
  EXPECT_FALSE(fs::exists(disc() / "browse.dat"));
  EXPECT_FALSE(fs::exists(disc() / "publish.txt"));
  EXPECT_EQ(read("publish.scf").substr(0, 9), "QF FIGURE");
  EXPECT_EQ(read("disclaim.txt"), "Use at your own risk.\r\n");
  // Words may be separated by commas or blanks. They are written in lower case, one to a line and
  // in source order, to a folder named after the database code.
  EXPECT_EQ(read("CODE/exclude.wrd"), "the\r\nand\r\nof\r\n");
}

TEST_F(Builder, OutputFolderIsReplacedOnlyWhenItHoldsADisc) {
  simple_disc("doc: a.txt\n");
  write("db/a.txt", "Title: Alpha\n\nText.\n");
  ASSERT_EQ(build(), 0) << error_;
  ASSERT_EQ(build(), 0) << error_;  // a rebuild replaces the disc
  EXPECT_TRUE(fs::exists(disc() / "MENUTEXT.IDX"));

  // A failing build leaves the disc that was there.
  write("db/a.txt", "Title: Alpha}\n\nText.\n");
  // The brace in the title makes this build fail. The disc of the build before it must still be
  // complete afterwards, so a new disc may take its place only once it has been made without
  // error.
  EXPECT_EQ(build(), -1);
  EXPECT_TRUE(fs::exists(disc() / "QF/DB00/DB000.txt"));

  write("db/a.txt", "Title: Alpha\n\nText.\n");
  fs::remove_all(disc());
  fs::create_directories(disc());
  // A folder with a foreign file and no disc must be refused and its file left alone; otherwise a
  // mistyped output path would cost the user their data.
  std::ofstream(disc() / "notes.txt") << "mine";
  EXPECT_EQ(build(), -1);
  EXPECT_NE(error_.find("does not hold a disc"), std::string::npos);
  EXPECT_TRUE(fs::exists(disc() / "notes.txt"));
}

// A name in the contents must be a regular file: one reached through a link is, a folder is not.
TEST_F(Builder, ContentsNameRegularFilesAlsoThroughLinks) {
  simple_disc("doc: a.txt\ndoc: linked.txt\n");
  write("db/a.txt", "Title: Alpha\n\nText.\n");
  write("elsewhere/b.txt", "Title: Beta\n\nText.\n");
  // The target lies outside the database folder, yet the entry is accepted: what counts is the
  // path written in the contents, which stays inside, while "../disc.txt" is refused in the limits
  // test.
  fs::create_symlink(source() / "elsewhere/b.txt", source() / "db/linked.txt");
  ASSERT_EQ(build(), 0) << error_;
  EXPECT_NE(read("QF/DB00/DB001.txt").find("$Title{Beta}"), std::string::npos);

  // A folder whose name looks like a document's. It exists, so a check for existence alone would
  // let it through.
  fs::create_directories(source() / "db/folder.txt");
  simple_disc("doc: a.txt\ndoc: folder.txt\n");
  EXPECT_EQ(build(), -1);
  EXPECT_NE(error_.find("contents.txt:2: there is no file 'folder.txt'"), std::string::npos) << error_;
}

// Sources that break a limit of the disc's formats, with the message expected.
TEST_F(Builder, RefusesSourcesThatBreakLimits) {
  // `files` are laid over a source that builds, so each case differs from a good one in just the
  // files it names. `message` need only be part of the error.
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    const char* message;
  };
  const std::string ok_doc = "Title: Alpha\n\nText.\n";
  std::string deep = "L1\n";
  for (int i = 2; i <= 10; ++i) deep += std::string(static_cast<std::size_t>(4 * (i - 1)), ' ') + "L" + std::to_string(i) + "\n";
  deep += std::string(40, ' ') + "doc: a.txt\n";
  std::string many;
  for (int i = 0; i < 181; ++i) many += "doc: a.txt\n";
  std::string selections;
  for (int i = 0; i < 51; ++i) selections += "Audio: Clip = 01023005.aud\n";
  std::string eighteen_lines;
  for (int i = 0; i < 18; ++i) eighteen_lines += "line\n";
  std::string databases = "database:";
  for (int i = 0; i < 20; ++i) databases += " db";
  // The three length limits come from one line length of 498 characters before the line end: "#"
  // and 497 of comment; "$Title{", 490 and "}"; "$Subject{", 488 and "}". Each case goes one over
  // its limit.
  const Case cases[] = {
      {"brace in a title", {{"db/a.txt", "Title: Al}pha\n\nText.\n"}}, "a.txt:1: the title must not hold a '}'"},
      {"long author name", {{"db/a.txt", "Title: A\nAuthor: " + std::string(31, 'n') + "\n\nx\n"}}, "a.txt:2: the author name"},
      {"51 selections", {{"db/a.txt", "Title: A\n" + selections + "\nx\n"}}, "a.txt:52: more than 50 selections"},
      {"unknown field", {{"db/a.txt", "Titel: A\n\nx\n"}}, "a.txt:1: unknown header field 'titel'"},
      {"comment longer than a line the program reads whole",
       {{"db/a.txt", "Title: A\nComment: " + std::string(498, 'c') + "\n\nx\n"}},
       "a.txt:2: the comment is 498 characters long; at most 497"},
      {"title word longer than a line the program reads whole",
       {{"db/a.txt", "Title: A " + std::string(491, 'w') + "\n\nx\n"}}, "a.txt:1: the title holds a word of 491 characters; at most 490"},
      {"subject word longer than a line the program reads whole",
       {{"db/a.txt", "Title: A\nSubject: " + std::string(489, 's') + "\n\nx\n"}},
       "a.txt:2: the subject holds a word of 489 characters; at most 488"},
      {"no title", {{"db/a.txt", "Author: Doe\n\nx\n"}}, "a.txt:1: the document has no 'Title:' field"},
      {"missing file", {{"db/contents.txt", "doc: none.txt\n"}}, "contents.txt:1: there is no file 'none.txt'"},
      {"outside the folder", {{"db/contents.txt", "doc: ../disc.txt\n"}}, "contents.txt:1: '../disc.txt' lies outside"},
      {"empty heading", {{"db/contents.txt", "Heading\ndoc: a.txt\n"}}, "contents.txt:1: the heading 'Heading' has no entries"},
      {"too deep", {{"db/contents.txt", deep}}, "contents.txt:10: the contents would be nested more than 9 levels"},
      {"too many lines", {{"db/contents.txt", many}}, "contents.txt:1: the list at the top of the contents takes 181 lines"},
      {"bad indentation", {{"db/contents.txt", "H\n    doc: a.txt\n  doc: a.txt\n"}}, "contents.txt:3: the indentation does not line up"},
      {"lone audio", {{"db/contents.txt", "audio: 01023005.aud | Clip\n"}}, "contents.txt:1: an audio entry stands alone only"},
      {"bad clip", {{"db/contents.txt", "audio: 01613005.aud | Clip\n"}}, "not an audio clip name"},
      {"code DEMO", {{"db/database.txt", "code: DEMO\ntitle: T\n"}}, "database.txt:1: the code DEMO is kept"},
      {"long code", {{"db/database.txt", "code: ABCDEFGHI\ntitle: T\n"}}, "database.txt:1: a code has 1 to 8"},
      {"20 databases", {{"disc.txt", databases + "\n"}}, "the program lets the user choose among at most 19"},
      {"help topic 25", {{"help.txt", "@topic 25\nx\n"}}, "help.txt:1: a help topic is numbered 0 to 24"},
      {"wide help line", {{"help.txt", "@topic 2\n" + std::string(64, 'h') + "\n"}}, "help.txt:2: the line is 64 characters long; at most 63"},
      {"missing banner", {{"messages.txt", "@welcome\nHi\n@exit\nBye\n"}}, "needs a '@banner' block"},
      {"long disclaimer", {{"disclaim.txt", eighteen_lines}}, "disclaim.txt:18: the text has 18 lines; at most 17"},
      {"not UTF-8", {{"db/a.txt", "Title: Caf\xE9\n\nx\n"}}, "a.txt:1: the text holds a byte that is not UTF-8"},
      {"menu name", {{"disc.txt", "database: db\nsearch menu: A name that is far too long\n"}}, "disc.txt:2: a menu name has 1 to 18"},
  };
  for (const Case& c : cases) {
    // The whole source is wiped for each case, so that a help.txt or messages.txt of an earlier
    // case cannot cause the error of a later one. The disc folder is not wiped: no case may create
    // it.
    fs::remove_all(source());
    simple_disc("doc: a.txt\n");
    write("db/a.txt", ok_doc);
    for (const auto& [rel, text] : c.files) write(rel, text);
    EXPECT_EQ(build(), -1) << c.what;
    EXPECT_NE(error_.find(c.message), std::string::npos) << c.what << ": " << error_;
    EXPECT_FALSE(fs::exists(disc())) << c.what;
  }
}

// The accented letter and the box line become single bytes, as in code page 437, and curly quotes
// become plain ones. A character with no counterpart is refused by its code point, and a lead byte
// with nothing after it is refused as well.
TEST(Charset, ConvertsToTheDiscCharacterSet) {
  std::string out;
  std::string problem;
  ASSERT_TRUE(qfmkdisc::to_disc_charset("caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x94\x80", out, problem));
  EXPECT_EQ(out, "caf\x82 \"quoted\" \xC4");
  EXPECT_FALSE(qfmkdisc::to_disc_charset("\xE4\xB8\x80", out, problem));
  EXPECT_NE(problem.find("U+4E00"), std::string::npos);
  EXPECT_FALSE(qfmkdisc::to_disc_charset("\xC3", out, problem));
}

// Gives a folder as a map from relative path to bytes, so comparing two maps checks names and
// contents at once. Paths use '/' on any platform. Folders are skipped, so an empty one makes no
// difference.
std::map<std::string, std::string> files_below(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    out[fs::relative(e.path(), dir).generic_string()] = bytes.str();
  }
  return out;
}

// The members of a package by their names.
std::map<std::string, std::string> package_members(const std::string& pkg) {
  std::map<std::string, std::string> out;
  if (pkg.size() < 22) return out;
  const unsigned count = static_cast<unsigned>(static_cast<unsigned char>(pkg[14]) | static_cast<unsigned char>(pkg[15]) << 8);
  // Entry i ends at byte 22 + 14 * (i + 1). The loop stops at the end of the data even if the
  // count promises more, so the reads of a directory entry stay inside the package.
  for (unsigned i = 0; i < count && 22 + 14 * (i + 1) <= pkg.size(); ++i) {
    const std::size_t e = 22 + 14 * static_cast<std::size_t>(i);
    out[std::string(pkg.c_str() + e)] = pkg.substr(u32(pkg, e + 6), u32(pkg, e + 10));
  }
  return out;
}

// The demo disc's source (2259 documents in three databases, with tables, texts and figures)
// built with the index writer spilling its runs every few documents and with several thread
// counts, plain and packed: the same files, byte for byte, as a build on one thread that keeps
// its runs in memory (for the plain layout, the demo disc beside the program).
TEST_F(Fixture, TheDiscIsTheSameWhateverTheRunsAndTheThreads) {
  const fs::path demo_source = fs::path(QF_BINARY_DIR) / "demo-disc.source";
  const fs::path demo = fs::path(QF_BINARY_DIR) / "demo-disc";
  // The demo disc is made outside this test. Where it has not been built there is nothing to
  // compare with, and the test is skipped instead of failing.
  if (!fs::exists(demo_source / "disc.txt") || !fs::exists(demo / "MENUTEXT.DAT")) GTEST_SKIP() << "no demo disc";
  struct Variant {
    unsigned jobs;
    bool spilled;
  };
  const std::map<std::string, std::string> plain = files_below(demo);
  std::map<std::string, std::string> packed;
  for (const bool pack : {false, true}) {
    if (pack) {
      // The packed layout has no ready-made disc to compare with, so one is built here on one
      // thread and with the default run size.
      qfmkdisc::BuildOptions one;
      one.packed = true;
      one.jobs = 1;
      std::string error;
      ASSERT_EQ(qfmkdisc::build_disc(demo_source, root_ / "packed", one, error), 0) << error;
      packed = files_below(root_ / "packed");
    }
    // The first variant changes only the spilling, the second only the threads, and the third
    // both, so a failure points to its cause.
    for (const Variant v : {Variant{1, true}, Variant{3, false}, Variant{8, true}}) {
      qfmkdisc::BuildOptions options;
      options.packed = pack;
      options.jobs = v.jobs;
      if (v.spilled) options.index_run_occurrences = 20000;
      const std::string what = std::string(pack ? "packed" : "plain") + ", " + std::to_string(v.jobs) + " jobs" +
                               (v.spilled ? ", spilled runs" : "");
      std::string error;
      // The variants share one output folder; each build replaces the disc of the one before.
      ASSERT_EQ(qfmkdisc::build_disc(demo_source, root_ / "built", options, error), 0) << what << ": " << error;
      // Compared with == inside EXPECT_TRUE so that a difference prints the variant's name and not
      // the bytes of two whole discs.
      EXPECT_TRUE(files_below(root_ / "built") == (pack ? packed : plain)) << what;
    }
  }

  // Every text document, table and text file of the plain disc is the member of its package, and
  // the packages hold nothing else: those written while the build went on and those of the end.
  std::size_t members = 0;
  for (const auto& [rel, bytes] : packed) {
    if (!rel.ends_with(".pkg")) continue;
    const std::string package = fs::path(rel).stem().string();
    for (const auto& [member, data] : package_members(bytes)) {
      const std::string name = package + member;
      // Package "DB0" and member "00" give DB000, whose plain file lies in the folder of its first
      // four characters, QF/DB00/DB000. The directory does not tell a text from a table, so both
      // endings are tried.
      const std::string folder = "QF/" + name.substr(0, 4) + "/" + name;
      const auto found = plain.count(folder + ".txt") ? plain.find(folder + ".txt") : plain.find(folder + ".tab");
      ASSERT_NE(found, plain.end()) << rel << ": " << member;
      EXPECT_EQ(data, found->second) << name;
      ++members;
    }
  }
  // The loop above shows that each member has its plain file; this count covers the other
  // direction. A text or table left out of the packages would make `texts` larger than `members`.
  // Figures are not counted, as they are not packed.
  std::size_t texts = 0;
  for (const auto& [rel, bytes] : plain)
    if (rel.starts_with("QF/") && (rel.ends_with(".txt") || rel.ends_with(".tab"))) ++texts;
  EXPECT_EQ(members, texts);
}

// The errors of a build on several threads are those of a build on one: the first in the
// order of the files, and nothing is left of the disc it was making.
TEST_F(Builder, ErrorsAreTheFirstInTheFilesOrderWhateverTheThreads) {
  std::string contents;
  for (int i = 0; i < 60; ++i) {
    char name[16];
    // Three digits make the order of the names the order of the numbers, so 007.txt becomes
    // DB007.txt, the name the disk-full errors are checked for.
    std::snprintf(name, sizeof name, "d/%03d.txt", i);
    contents += std::string("doc: ") + name + "\n";
    write(std::string("db/") + name, "Title: Document " + std::to_string(i) + "\n\nIts text.\n");
  }
  simple_disc(contents);
  // True when there is neither a disc nor an entry starting with a dot beside it, such as a
  // working folder the build should have removed.
  auto built_nothing = [&] {
    bool left = fs::exists(disc());
    for (const auto& e : fs::directory_iterator(root_)) left = left || e.path().filename().string().starts_with(".");
    return !left;
  };
  // Two faults far apart: with four threads the later document may be read before the earlier one,
  // but the error must still be that of 007.txt.
  write("db/d/007.txt", "Title: Al}pha\n\nx\n");
  write("db/d/045.txt", "Titel: Beta\n\nx\n");
  for (const unsigned jobs : {1u, 4u}) {
    qfmkdisc::BuildOptions options;
    options.jobs = jobs;
    EXPECT_EQ(qfmkdisc::build_disc(source(), disc(), options, error_), -1);
    EXPECT_NE(error_.find("d/007.txt:1: the title must not hold a '}'"), std::string::npos) << jobs << ": " << error_;
    EXPECT_TRUE(built_nothing()) << jobs;
  }

  // A disk that fills up: files larger than the process may write stand for it.
  std::string long_text;
  // 800 lines of 23 bytes are 18400 bytes, well over the limit of 8192 set below, while the other
  // documents stay far under it. Two documents are too large, and again the first must be
  // reported.
  for (int i = 0; i < 800; ++i) long_text += "alpha beta gamma delta\n";
  write("db/d/007.txt", "Title: Alpha\n\n" + long_text);
  write("db/d/045.txt", "Title: Beta\n\n" + long_text);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going over the file size limit raises SIGXFSZ, which by default ends the process. Ignored, the
  // write fails with an error instead, which is what the builder has to handle.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  for (const unsigned jobs : {1u, 4u}) {
    qfmkdisc::BuildOptions options;
    options.jobs = jobs;
    rlimit small = saved;
    // Only the soft limit is lowered. A process may raise that again up to its hard limit, so the
    // saved value can be put back.
    small.rlim_cur = 8192;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int rc = qfmkdisc::build_disc(source(), disc(), options, error_);
    // The limit is lifted before the checks, since it holds for the whole process and would also
    // stop the test program from writing a large file of its own.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(rc, -1);
    EXPECT_NE(error_.find("QF/DB00/DB007.txt: cannot be written"), std::string::npos) << jobs << ": " << error_;
    EXPECT_TRUE(built_nothing()) << jobs;
  }
  std::signal(SIGXFSZ, old_handler);
}

}  // namespace
