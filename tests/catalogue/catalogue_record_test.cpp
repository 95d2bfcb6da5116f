// Catalogue records read from hand-made MENUTEXT.DAT bytes: every record type, the number and
// name rules, the packed mark, section kinds, MENUTEXT.IDX and exclude.wrd.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "catalogue/catalogue.h"
#include "platform/headless/headless_platform.h"
#include "shell/program.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

// One 128-byte record: the text padded with blanks to 126 bytes, then CR LF.
std::string rec(std::string_view s) {
  // Cutting before padding keeps the result at 128 bytes whatever the length of the text. A longer
  // record would shift the ones after it, since records are found by position.
  std::string r(s.substr(0, CATALOGUE_RECORD_READ));
  r.resize(CATALOGUE_RECORD_READ, ' ');
  return r + "\r\n";
}

// A record from its fields at their offsets.
std::string two_code(std::string_view first, std::string_view second, std::string_view number, std::string_view text) {
  // Padding and then cutting gives each field its exact width: 2 + 9 + 9 + 6 = 26 bytes, so the
  // text starts at offset 26. "BIBLE" goes in as "BIBLE" and four blanks.
  std::string r = "S:";
  r += std::string(first).append(9, ' ').substr(0, 9);
  r += std::string(second).append(9, ' ').substr(0, 9);
  r += std::string(number).append(6, ' ').substr(0, 6);
  r += text;
  return rec(r);
}

// For records without the two code fields: the head is padded or cut to 26 bytes, which puts the
// text at the same offset as in two_code.
std::string at26(std::string_view head, std::string_view text) {
  std::string r(head);
  r.resize(26, ' ');
  return rec(r + std::string(text));
}

// A program whose drive D: is a temporary folder. The drive is mapped and selected before the
// program is made, so that a bare "MENUTEXT.DAT" is found there. The program is declared last and
// so destroyed first, while the machine and the folder it works on still exist.
struct Disc {
  test::TempFolder folder;
  platform::HeadlessPlatform machine;
  std::unique_ptr<Program> program;
  Disc() {
    machine.dos.map_drive('D', folder.path());
    machine.dos.select_drive('D');
    program = std::make_unique<Program>(machine.platform());
  }
  Program& p() { return *program; }
  // A failed ASSERT leaves only this helper, not the test that called it; the read_record check
  // that follows in a test then fails as well.
  void open_catalogue(const std::string& bytes) {
    folder.write("MENUTEXT.DAT", bytes);
    ASSERT_TRUE(p().catalogue.open_records(machine.dos, "MENUTEXT.DAT"));
  }
  // Refers to the catalogue's one current record: its contents change with the next successful
  // read_record, so check a record before reading another.
  const CatalogueRecord& r() { return p().catalogue.record(); }
};

TEST(CatalogueRecord, TwoCodeEntryFields) {
  Disc d;
  d.open_catalogue(two_code("HEAD_ONE", "BIBLE", "  123", "King James Bible   "));
  // Records are numbered from 1, and 0 is the result of a successful read.
  ASSERT_EQ(d.p().catalogue.read_record(1), 0);
  EXPECT_EQ(d.r().type, 'S');
  EXPECT_TRUE(d.r().two_code);
  EXPECT_EQ(d.r().first_code, "HEAD_ONE ");  // all nine characters
  EXPECT_EQ(d.r().second_code, "BIBLE    ");
  EXPECT_EQ(d.r().number, 123);
  EXPECT_EQ(d.r().text, "King James Bible");
}

// Characters that are no digits are skipped rather than ending the number, so "x4y5z" gives 45 and
// "1 2 3" gives 123. A value too large for 16 bits wraps: 99999 - 65536 = 34463.
TEST(CatalogueRecord, NumberFieldTakesTheDigitsOfItsFirstFiveCharacters) {
  struct Case {
    const char* field;
    int number;
  } cases[] = {
      {"     ", 0},   {"    7", 7},     {"7    ", 7},         {"1 2 3", 123},   {"x4y5z", 45},
      {"123456", 12345},  // the sixth character is never read
      {"99999", 99999 % 65536},       // 16-bit arithmetic
      {"00042", 42},
  };
  for (const Case& c : cases) {
    Disc d;
    d.open_catalogue(two_code("A", "B", c.field, "t"));
    ASSERT_EQ(d.p().catalogue.read_record(1), 0);
    EXPECT_EQ(d.r().number, c.number) << c.field;
  }
}

TEST(CatalogueRecord, TextKeepsLeadingBlanksAndDropsTrailingOnes) {
  Disc d;
  std::string long_text(120, 'x');
  // The text starts at byte 26 and the readable part of a record ends at 126, which leaves room
  // for 100 of the 120 letters.
  d.open_catalogue(at26("C", "   indented  ") + at26("C", long_text) + at26("C", ""));
  ASSERT_EQ(d.p().catalogue.read_record(1), 0);
  EXPECT_EQ(d.r().text, "   indented");
  ASSERT_EQ(d.p().catalogue.read_record(2), 0);
  EXPECT_EQ(d.r().text, std::string(100, 'x'));  // the text field is 100 characters
  ASSERT_EQ(d.p().catalogue.read_record(3), 0);
  EXPECT_EQ(d.r().text, "");
}

// Punctuation is dropped at both ends of the name but kept inside it, as in "a-b.txt". The name
// may start right after the type letter, without a blank, and a head with nothing but punctuation
// gives an empty name.
TEST(CatalogueRecord, TitleEntryNameIsAWordWithoutOuterPunctuation) {
  struct Case {
    const char* head;
    const char* name;
  } cases[] = {
      {"S GEN00001.TXT", "GEN00001.TXT"},
      {"S ..(GEN1.TXT).,", "GEN1.TXT"},
      {"S\"a-b.txt\"", "a-b.txt"},
      {"S ABCDEFGHIJKLMNOP", "ABCDEFGHIJKL"},  // at most 12 characters
      {"S AB\tCD", "AB"},                       // a blank ends the word
      {"S AB\x01" "CD", "AB"},                  // so does a control character
      {"S AB\x82" "CD", "AB"},                  // and a character outside the classes
      {"S ...", ""},
      {"S", ""},
  };
  for (const Case& c : cases) {
    Disc d;
    d.open_catalogue(at26(c.head, "Genesis 1"));
    ASSERT_EQ(d.p().catalogue.read_record(1), 0);
    EXPECT_FALSE(d.r().two_code) << c.head;
    EXPECT_EQ(d.r().first_code, c.name) << c.head;
    // A title entry shows eight blanks here, where a two-code entry has nine characters.
    EXPECT_EQ(d.r().second_code, "        ") << c.head;
    EXPECT_EQ(d.r().text, "Genesis 1") << c.head;
  }
}

// The letter is looked for at a fixed distance after the dot, in either case: "aud", "AUR" and
// even "xxd" pass, "txt" does not. In "01020304.au" that place holds a padding blank, so the name
// is refused and left empty.
TEST(CatalogueRecord, AudioClipNameNeedsAnAudioExtension) {
  struct Case {
    const char* head;
    const char* name;
  } cases[] = {
      {"A 01020304.aud", "01020304.aud"},
      {"A 01020304.AUR", "01020304.AUR"},
      {"A 0102.xxd", "0102.xxd"},  // only the third character after the dot counts
      {"A 01020304.txt", ""},
      {"A 0102030405ab", ""},      // no dot
      {"A 01020304.au", ""},       // no third character
  };
  for (const Case& c : cases) {
    Disc d;
    d.open_catalogue(at26(c.head, "Psalm 23 read aloud"));
    ASSERT_EQ(d.p().catalogue.read_record(1), 0);
    EXPECT_EQ(d.r().type, 'A');
    EXPECT_EQ(d.r().audio_name, c.name) << c.head;
    EXPECT_EQ(d.r().number, 0);
    EXPECT_EQ(d.r().text, "Psalm 23 read aloud");
  }
}

// The record keeps its fields from one read to the next, and a type overwrites just those it
// carries. The six records are read in an order that leaves a recognizable old value wherever a
// field should stay untouched.
TEST(CatalogueRecord, EachTypeSetsOnlyItsOwnFields) {
  Disc d;
  d.open_catalogue(two_code("FIRST", "SECOND", "12", "heading") + at26("C", " more") +
                   at26("M          OTHERCODE00077", "other") + rec("* header text") + at26("A 1.aud", "clip") +
                   at26("S DOC.TXT", "doc"));
  ASSERT_EQ(d.p().catalogue.read_record(1), 0);
  ASSERT_EQ(d.p().catalogue.read_record(2), 0);
  // The continuation line replaces the type and the text; the code and the number are still those
  // of record 1.
  EXPECT_EQ(d.r().type, 'C');
  EXPECT_EQ(d.r().first_code, "FIRST    ");
  EXPECT_EQ(d.r().number, 12);
  EXPECT_EQ(d.r().text, " more");

  // OTHERCODE and 00077 stand at offsets 11 and 20, the places of the second code and the number
  // in a two-code entry. The first code's place is blank in this record, yet FIRST stays.
  ASSERT_EQ(d.p().catalogue.read_record(3), 0);
  EXPECT_EQ(d.r().type, 'M');
  EXPECT_EQ(d.r().first_code, "FIRST    ");
  EXPECT_EQ(d.r().second_code, "OTHERCODE");
  EXPECT_EQ(d.r().number, 77);

  // A header record changes the type but not the text, which is still that of record 3 and not
  // "header text".
  ASSERT_EQ(d.p().catalogue.read_record(4), 0);
  EXPECT_EQ(d.r().type, '*');
  EXPECT_EQ(d.r().text, "other");

  // An audio clip sets the number to 0, clearing the 77 of record 3, and leaves the second code
  // alone.
  ASSERT_EQ(d.p().catalogue.read_record(5), 0);
  EXPECT_EQ(d.r().number, 0);
  EXPECT_EQ(d.r().second_code, "OTHERCODE");

  // A title entry never carries the number of the record before it.
  ASSERT_EQ(d.p().catalogue.read_record(3), 0);
  // Record 3 has just been read again to put 77 back; without that the number would already be 0
  // from the audio clip, and the check would show nothing.
  ASSERT_EQ(d.p().catalogue.read_record(6), 0);
  EXPECT_EQ(d.r().number, 0);
  EXPECT_EQ(d.r().first_code, "DOC.TXT");
}

TEST(CatalogueRecord, ReadsBeyondTheEndFailAndKeepTheBuffer) {
  Disc d;
  // The last record has no line end and stops after its name.
  d.open_catalogue(two_code("HEAD", "X", "5", "first") + "S LAST.TXT");
  ASSERT_EQ(d.p().catalogue.read_record(1), 0);
  // The file holds one whole record and ten bytes of a second, so 3 is the first number past the
  // end. The failed reads come between reading record 1 and looking at its text, to show that they
  // leave the buffer as it was.
  EXPECT_EQ(d.p().catalogue.read_record(3), -1);
  EXPECT_EQ(d.p().catalogue.read_record(0), -1);
  EXPECT_EQ(d.p().catalogue.read_record(100000), -1);
  EXPECT_EQ(d.r().text, "first");
  // A partial last record still counts as a record. What the file lacks reads as blanks: were the
  // old bytes left in place, the text would still be "first".
  ASSERT_EQ(d.p().catalogue.read_record(2), 0);
  EXPECT_EQ(d.r().first_code, "LAST.TXT");
  EXPECT_EQ(d.r().text, "");
}

// No file has been opened on this disc, so the read has to report failure by itself, with no end
// of file to run into.
TEST(CatalogueRecord, ReadWithoutAnOpenCatalogueFails) {
  Disc d;
  EXPECT_EQ(d.p().catalogue.read_record(1), -1);
}

// In the long cases the word starts at byte 120 and fills bytes 120 to 125, the last readable
// ones, or starts at byte 122, where rec cuts it to "pack" before the line end.
TEST(CatalogueRecord, PackedMarkIsLowerCaseAnywhereInTheRecord) {
  struct Case {
    std::string record;
    bool packed;
  } cases[] = {
      {rec("* packed"), true},
      {rec(std::string(120, '*').replace(1, 119, 119, ' ').append("packed")), true},  // ends at byte 125
      {rec("* Packed"), false},
      {rec("* PACKED"), false},
      {rec("* pack ed"), false},
      {rec(std::string(122, '*').replace(1, 121, 121, ' ').append("packed")), false},  // runs into the unread line end
  };
  for (const Case& c : cases) {
    // The function gets a bare pointer and no length, so what is passed must be a full record, as
    // rec makes it.
    EXPECT_EQ(has_packed_mark(c.record.data()), c.packed) << c.record;
  }
}

// The kind hangs on how the code begins, and case counts: "IFAMILY2" is still of the i family,
// while "AFAMIL" is one letter short and "AU" lacks its underscore. An empty code is accepted and
// gives other.
TEST(CatalogueRecord, SectionKindFromTheHeadsFirstCode) {
  struct Case {
    const char* code;
    SectionKind kind;
  } cases[] = {
      {"AFAMILY  ", SectionKind::a_family}, {"AU_HYMNS ", SectionKind::a_family}, {"IFAMILY2 ", SectionKind::i_family},
      {"IM_MAPS  ", SectionKind::i_family}, {"afamily  ", SectionKind::other},    {"AFAMIL   ", SectionKind::other},
      {"AU       ", SectionKind::other},    {"BIBLE    ", SectionKind::other},    {"", SectionKind::other},
  };
  for (const Case& c : cases) EXPECT_EQ(section_kind_of(c.code), c.kind) << c.code;
}

TEST(CatalogueIndex, EntriesAreLittleEndianAndCapped) {
  Disc d;
  std::string idx;
  // Writes the lowest byte first, so 0x00010204 becomes 04 02 01 00.
  for (std::uint32_t v : {0x00000003u, 0x00010204u, 0xFFFF0000u}) {
    for (int b = 0; b < 4; ++b) idx.push_back(static_cast<char>((v >> (8 * b)) & 0xFF));
  }
  // That makes 14 bytes: three whole entries and two bytes left over, hence the count of 3.
  idx += "\x07\x00";  // a partial entry is not read
  d.folder.write("MENUTEXT.IDX", idx);
  ASSERT_EQ(d.p().catalogue.load_index(d.p().platform.dos, "D:\\MENUTEXT.IDX"), 0);
  ASSERT_EQ(d.p().catalogue.document_count(), 3u);
  EXPECT_EQ(d.p().catalogue.title_record(0), 3);
  EXPECT_EQ(d.p().catalogue.title_record(1), 0x0204);  // the low 16 bits
  // The low half of 0xFFFF0000 is 0, the same answer as for a document number out of range. Record
  // 0 does not exist, so read_record refuses it.
  EXPECT_EQ(d.p().catalogue.title_record(2), 0);
  EXPECT_EQ(d.p().catalogue.title_record(3), 0);
  EXPECT_EQ(d.p().catalogue.title_record(-1), 0);

  // Ten entries too many are no error: the load still returns 0 and the count stops at the limit.
  // A missing file, below, returns -1.
  d.folder.write("MENUTEXT.IDX", std::string(4 * (MAX_DOCUMENTS + 10), '\x01'));
  ASSERT_EQ(d.p().catalogue.load_index(d.p().platform.dos, "D:\\MENUTEXT.IDX"), 0);
  EXPECT_EQ(d.p().catalogue.document_count(), static_cast<std::size_t>(MAX_DOCUMENTS));

  EXPECT_EQ(d.p().catalogue.load_index(d.p().platform.dos, "D:\\NOSUCH.IDX"), -1);
}

// Copies the words out of the views that for_each hands over. Walking the list counts as looking
// at it, so a file chosen but not yet read is read here.
std::vector<std::string> words_of(const ExcludedWords& w) {
  std::vector<std::string> out;
  w.for_each([&](std::string_view word) { out.emplace_back(word); });
  return out;
}

TEST(ExcludedWords, LinesBecomeWords) {
  Disc d;
  // The file has an empty line, which gives no word, and a last line without an end, which does.
  // Words match whole and by case, so neither "o" nor "The" is found.
  d.folder.write("KJV/EXCLUDE.WRD", "the\r\nand\r\n\r\nof");
  load_excluded_words(d.p().platform.dos, d.p().catalogue.excluded, "KJV");
  EXPECT_EQ(words_of(d.p().catalogue.excluded), (std::vector<std::string>{"the", "and", "of"}));
  EXPECT_TRUE(d.p().catalogue.excluded.contains("of"));  // last line without a line end
  EXPECT_FALSE(d.p().catalogue.excluded.contains("o"));
  EXPECT_FALSE(d.p().catalogue.excluded.contains("The"));
  EXPECT_FALSE(d.p().catalogue.excluded.empty());
}

TEST(ExcludedWords, TheFileIsReadInOneReadWhenAWordIsFirstChecked) {
  Disc d;
  std::string file;
  // At one byte more than its letters a word, the 300 words take 1390 bytes, below the 2400 at
  // which the list stops, so even w299 must be found.
  for (int i = 0; i < 300; ++i) file += "w" + std::to_string(i) + "\r\n";  // 2.3 KB
  d.folder.write("KJV/EXCLUDE.WRD", file);
  const int before = d.machine.dos.calls(platform::DosOp::read);
  const int closed = d.machine.dos.calls(platform::DosOp::close);
  load_excluded_words(d.p().platform.dos, d.p().catalogue.excluded, "KJV");
  EXPECT_EQ(d.machine.dos.calls(platform::DosOp::read), before);  // a choice waits for no read
  // Copying is itself a first look: it causes the one read, and afterwards both lists answer from
  // what was read.
  const ExcludedWords copy = d.p().catalogue.excluded;  // a copy reads it for both
  EXPECT_EQ(d.machine.dos.calls(platform::DosOp::read), before + 1);
  EXPECT_TRUE(copy.contains("w299"));
  EXPECT_TRUE(d.p().catalogue.excluded.contains("w0"));
  EXPECT_FALSE(d.p().catalogue.excluded.contains("w300"));
  EXPECT_EQ(d.machine.dos.calls(platform::DosOp::read), before + 1);
  // Another choice before any check leaves the first file unread, and closed.
  load_excluded_words(d.p().platform.dos, d.p().catalogue.excluded, "KJV");
  load_excluded_words(d.p().platform.dos, d.p().catalogue.excluded, "NONE");
  EXPECT_FALSE(d.p().catalogue.excluded.contains("w0"));
  EXPECT_EQ(d.machine.dos.calls(platform::DosOp::read), before + 1);
  // One close is for the file that was read, the other for the file dropped unread. NONE has no
  // file, so it adds no close.
  EXPECT_EQ(d.machine.dos.calls(platform::DosOp::close), closed + 2);
}

TEST(ExcludedWords, LongLinesAreReadInPiecesOf29) {
  Disc d;
  // The first line fills a piece exactly, and the line end after it must not add an empty word.
  // The second breaks into 29 and 2 letters.
  const std::string a(29, 'a'), b(31, 'b');
  d.folder.write("X/exclude.wrd", a + "\n" + b + "\nlast\n");
  load_excluded_words(d.p().platform.dos, d.p().catalogue.excluded, "X");
  EXPECT_EQ(words_of(d.p().catalogue.excluded), (std::vector<std::string>{a, std::string(29, 'b'), "bb", "last"}));
}

TEST(ExcludedWords, MissingFileGivesAnEmptyList) {
  Disc d;
  d.folder.write("X/exclude.wrd", "word\n");
  load_excluded_words(d.p().platform.dos, d.p().catalogue.excluded, "X");
  // The first choice is still unread when this one replaces it; its word must not turn up later.
  load_excluded_words(d.p().platform.dos, d.p().catalogue.excluded, "NONE");
  EXPECT_TRUE(d.p().catalogue.excluded.empty());
  EXPECT_FALSE(d.p().catalogue.excluded.contains("word"));
}

// A file that is there but cannot be read whole is the list's fault, said once the list is
// first looked at, not a list of fewer words; a read that gives only part of what is asked is
// read on; no file at all is no fault.
TEST(ExcludedWords, AFileThatCannotBeReadWholeIsAFaultNotFewerWords) {
  using platform::DosFault;
  using platform::DosOp;
  using platform::FaultEffect;
  std::string file;
  for (int i = 0; i < 3000; ++i) file += "w" + std::to_string(i) + "\r\n";  // 22 KB, two reads
  ExcludedWords whole;
  // Built straight from the bytes, without DOS, so the expected count obeys the same size limit as
  // a loaded list and is well below 3000.
  whole.assign(excluded_words_list(file));
  const std::size_t all = words_of(whole).size();  // as many as the list holds
  const struct {
    const char* what;
    // Faults are tied to absolute call numbers, so a row gets the calls made so far and adds to
    // them: reads + 2 is the second read from now.
    std::function<std::vector<DosFault>(int opens, int reads)> faults;
    std::size_t cut_after_open;  // bytes left in the file once it is opened (0: none cut)
    std::string fault;
    std::size_t words;  // at least
  } cases[] = {
      {"read whole", [](int, int) { return std::vector<DosFault>{}; }, 0, "", all},
      {"its first read fails", [](int, int reads) { return std::vector<DosFault>{{DosOp::read, reads + 1}}; }, 0,
       "KJV: EXCLUDE.WRD cannot be read", 0},
      {"its second read fails", [](int, int reads) { return std::vector<DosFault>{{DosOp::read, reads + 2}}; }, 0,
       "KJV: EXCLUDE.WRD cannot be read", 0},
      {"a read gives half", [](int, int reads) { return std::vector<DosFault>{{DosOp::read, reads + 1, FaultEffect::short_count}}; },
       0, "", all},
      {"cut short once open", [](int, int) { return std::vector<DosFault>{}; }, 1000,
       "KJV: EXCLUDE.WRD was cut short while it was read: it now holds 1000 of the " + std::to_string(file.size()) +
           " bytes it held when it was opened",
       0},
      {"there, but its open is refused", [](int opens, int) { return std::vector<DosFault>{{DosOp::open, opens + 1}}; }, 0,
       "KJV: EXCLUDE.WRD cannot be opened", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Disc d;
    d.folder.write("KJV/EXCLUDE.WRD", file);
    // The counts have to be taken before the load, because the load itself opens the file: opens +
    // 1 is that very call.
    d.machine.dos.faults = c.faults(d.machine.dos.calls(DosOp::open), d.machine.dos.calls(DosOp::read));
    ExcludedWords& words = d.p().catalogue.excluded;
    load_excluded_words(d.p().platform.dos, words, "KJV");
    // Loading opens the file but does not read it, so a cut made here is met by the first read,
    // after the full size has been noted.
    if (c.cut_after_open > 0) std::filesystem::resize_file(d.folder.path() / "KJV/EXCLUDE.WRD", c.cut_after_open);
    // Asking for the fault does not read the file. Even a refused open, which has already happened
    // by now, is not reported until a word is looked up.
    EXPECT_EQ(words.fault(), "") << "said once the list is looked at";
    // This lookup triggers the read; the fault checked next depends on it having run.
    const bool known = words.contains("w0");
    EXPECT_EQ(words.fault(), c.fault);
    EXPECT_GE(words_of(words).size(), c.words);
    if (c.fault.empty()) {
      EXPECT_TRUE(known);
      EXPECT_EQ(words_of(words).size(), all);
    }
    // A copy keeps the fault; choosing the database again reads the file again.
    EXPECT_EQ(ExcludedWords(words).fault(), c.fault);
    // With the faults gone and a cut file written back whole, the reload must drop the old fault
    // along with the old words.
    d.machine.dos.faults.clear();
    if (c.cut_after_open > 0) d.folder.write("KJV/EXCLUDE.WRD", file);
    load_excluded_words(d.p().platform.dos, words, "KJV");
    // The lookup comes first again, since the fault would be empty before it whatever the file was
    // like.
    EXPECT_TRUE(words.contains("w0"));
    EXPECT_EQ(words.fault(), "");
  }
  // No file: no words, and no fault.
  Disc d;
  // Unlike the refused open above, a file that does not exist is an ordinary case: a database need
  // not have excluded words.
  load_excluded_words(d.p().platform.dos, d.p().catalogue.excluded, "KJV");
  EXPECT_FALSE(d.p().catalogue.excluded.contains("w0"));
  EXPECT_EQ(d.p().catalogue.excluded.fault(), "");
}

TEST(ExcludedWords, StopsOnceTheLimitIsReached) {
  Disc d;
  std::string file;
  // Words of 28 letters take 29 bytes each: 82 of them make 2378 bytes, still under the limit, and
  // the 83rd makes 2407. The file offers 200, so the limit ends the list and not the file.
  for (int i = 0; i < 200; ++i) file += std::string(28, static_cast<char>('a' + i % 26)) + "\n";
  d.folder.write("X/exclude.wrd", file);
  load_excluded_words(d.p().platform.dos, d.p().catalogue.excluded, "X");
  const auto words = words_of(d.p().catalogue.excluded);
  // 29 bytes a word: the 83rd word takes the list past 2400 bytes and is the last one.
  EXPECT_EQ(words.size(), 83u);
  const auto& buf = d.p().catalogue.excluded.buffer();
  // The words lie back to back, so index 2407 is the first byte after the last one, and it must be
  // zero. The buffer therefore has to reach beyond 2400 bytes, to hold the word that crosses the
  // limit whole.
  EXPECT_EQ(buf[83 * 29], '\0');
}

}  // namespace
}  // namespace qf
