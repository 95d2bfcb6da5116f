// Each disc format as the disc builder writes it and the program reads it: the builder's bytes
// decode to what went in, and a decoder refuses what it must refuse. The readers that read
// through DOS read the builder's files from a drive over a folder, as the program does.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "documents/document_header.h"
#include "documents/document_store.h"
#include "format/catalogue_format.h"
#include "format/cd_sector.h"
#include "format/clip_format.h"
#include "format/excluded_words_format.h"
#include "format/help_format.h"
#include "format/index_format.h"
#include "format/package_format.h"
#include "format/picture_format.h"
#include "format/wav_format.h"
#include "platform/audio_track.h"
#include "platform/file_encoders.h"
#include "platform/folder_dos.h"
#include "platform/host/host_modules.h"
#include "platform/video.h"
#include "search/index_files.h"
#include "tests/support/temp_folder.h"
#include "tools/qfmkdisc/documents.h"
#include "tools/qfmkdisc/index_writer.h"
#include "tools/qfmkdisc/picture.h"
#include "tools/qfmkdisc/texts.h"

namespace qf::test {
namespace {

// Drive D: over a folder that holds the files written.
struct ScreenNobodySees {
  // FolderDos is constructed over this screen, so it has to exist first. Holding it in a base of
  // its own makes that possible, because a plain member of FolderDrive would be constructed only
  // after the bases.
  platform::TextVideo video;
};
// The order of the bases matters: C++ constructs them left to right, so the screen is ready before
// FolderDos is handed a reference to it, and is destroyed after it. Swapping the two would pass on
// an object whose lifetime has not begun. The screen's base is private because the tests have no
// use for it.
class FolderDrive : private ScreenNobodySees, public platform::FolderDos {
 public:
  // The drive maps D: to the folder's path and makes it current, so a path without a drive letter,
  // such as \QF\GEN0\GEN00001.txt, also resolves there. The TempFolder has to outlive the drive,
  // so each test declares the folder first.
  explicit FolderDrive(const TempFolder& folder) : FolderDos(video) {
    map_drive('D', folder.path());
    select_drive('D');
  }
  // Output meant for the DOS standard output is dropped, so it does not mix with the test's own
  // report.
  void write_stdout(std::string_view) override {}
};

// The span borrows the string's memory and owns nothing. The string must stay alive and unchanged
// while the span is in use; a temporary passed here lasts only to the end of the full expression.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// --- MENUTEXT.DAT and MENUTEXT.IDX ---

TEST(DiscFormats, CatalogueRecordsReadAsTheBuilderWritesThem) {
  // The expected record is an aggregate, so its values go by position: type, two_code, first code,
  // second code, number, text, audio name. Case leaves packed at false unless a row sets it.
  struct Case {
    const char* what;
    std::string record;
    CatalogueRecord want;
    bool packed = false;
  };
  const std::string long_text(120, 'x');
  // Codes come back padded with blanks to nine characters: "KJV" gains six and "AU_KJV" three,
  // while a twelve-letter code is cut to its first nine. Text stops at 100 characters, so
  // long_text with its 120 loses 20. The number field has five digits, which turns 123456 into
  // 12345 and has room for 65535.
  const Case cases[] = {
      {"a header with the packed mark", encode_header_record("QUILLFINDER CATALOGUE, documents packed"), {'*', false, "", "", 0, "", ""}, true},
      {"a header without it", encode_header_record("QUILLFINDER CATALOGUE"), {'*', false, "", "", 0, "", ""}},
      {"a database entry", encode_two_code_record("KJV", "KJV", 4711, "King James Bible"),
       {'S', true, "KJV      ", "KJV      ", 4711, "King James Bible", ""}},
      {"a section head, the largest record number", encode_two_code_record("AU_KJV", "KJV", 65535, "Readings"),
       {'S', true, "AU_KJV   ", "KJV      ", 65535, "Readings", ""}},
      {"a leaf of the contents", encode_two_code_record("KJ00A.txt", "KJV", 0, "Genesis 1"),
       {'S', true, "KJ00A.txt", "KJV      ", 0, "Genesis 1", ""}},
      {"a title entry", encode_title_record("KJ00A.txt", "Genesis 1"),
       {'S', false, "KJ00A.txt", std::string(TITLE_ENTRY_SECOND_CODE), 0, "Genesis 1", ""}},
      {"an audio entry", encode_audio_record("01023005.aud", "A reading"),
       {'A', false, "", "", 0, "A reading", "01023005.aud"}},
      {"an audio entry naming no clip", encode_audio_record("", ""), {'A', false, "", "", 0, "", ""}},
      {"a continuation keeps its leading blanks", encode_continuation_record("   and more"),
       {'C', false, "", "", 0, "   and more", ""}},
      {"the record that heads a list", encode_other_record("KJV", "Titles"),
       {'M', false, "", "KJV      ", 0, "Titles", ""}},
      {"fields longer than their room are cut", encode_two_code_record("ABCDEFGHIJKL", "KJV", 7, long_text),
       {'S', true, "ABCDEFGHI", "KJV      ", 7, std::string(100, 'x'), ""}},
      {"a number of six digits keeps its first five", encode_two_code_record("H", "KJV", 123456, "Six"),
       {'S', true, "H        ", "KJV      ", 12345, "Six", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The size is asserted, not just expected, because the parser gets a bare pointer with no
    // length. A short record would make it read past the string's end.
    ASSERT_EQ(c.record.size(), static_cast<std::size_t>(CATALOGUE_RECORD_SIZE));
    // What follows the part that is read must be exactly the CR LF, so the full record size is the
    // read size plus two.
    EXPECT_EQ(c.record.substr(CATALOGUE_RECORD_READ), "\r\n");
    CatalogueRecord r;
    parse_catalogue_record(c.record.data(), r);
    EXPECT_EQ(r.type, c.want.type);
    EXPECT_EQ(r.two_code, c.want.two_code);
    EXPECT_EQ(r.first_code, c.want.first_code);
    EXPECT_EQ(r.second_code, c.want.second_code);
    EXPECT_EQ(r.number, c.want.number);
    EXPECT_EQ(r.text, c.want.text);
    EXPECT_EQ(r.audio_name, c.want.audio_name);
    // The mark is looked for in every case, not only in the headers, so a test for it that also
    // accepted an ordinary record would show up here.
    EXPECT_EQ(has_packed_mark(c.record.data()), c.packed);
  }

  // The kinds the builder gives its section heads are the kinds the program tells apart.
  EXPECT_TRUE(names_audio_section(std::string(AUDIO_SECTION_PREFIX) + "KJV"));
  EXPECT_TRUE(names_image_section(std::string(IMAGE_SECTION_PREFIX) + "KJV"));
  EXPECT_FALSE(names_audio_section(std::string(TEXT_SECTION_PREFIX) + "KJV"));
  EXPECT_FALSE(names_image_section(std::string(TEXT_SECTION_PREFIX) + "KJV"));

  // MENUTEXT.IDX: the entries as written; only whole entries are read, and only their low
  // 16 bits name a record.
  const std::vector<std::uint32_t> records = {0, 7, 65535, 0x12345};
  const std::string index = encode_catalogue_index(records);
  ASSERT_EQ(index.size(), 16u);
  EXPECT_EQ(decode_catalogue_index(bytes_of(index)), records);
  EXPECT_EQ(title_record_of_entry(0x12345), 0x2345);
  // Seven bytes hold one whole entry and three bytes of the next, so only the first entry, 0,
  // comes back. Three bytes hold no whole entry and give an empty list, not an error.
  EXPECT_EQ(decode_catalogue_index(bytes_of(index).first(7)), (std::vector<std::uint32_t>{0}));
  EXPECT_TRUE(decode_catalogue_index(bytes_of(index).first(3)).empty());
}

// --- packages ---

TEST(DiscFormats, PackagesReadAsTheBuilderWritesThem) {
  // The cases cover a package with no members, one with a single member, and one with names of
  // one, two and five characters. The empty member in the middle shows that a length of zero does
  // not upset the offsets of those after it.
  const std::vector<std::vector<qfmkdisc::MemberBytes>> cases = {
      {},
      {{"00001", "In the beginning\r\n"}},
      {{"1", "a"}, {"22", ""}, {"55555", "the last member\r\n"}},
  };
  for (const auto& members : cases) {
    SCOPED_TRACE(members.size());
    const std::string package = qfmkdisc::package_bytes(members);
    const auto bytes = bytes_of(package);
    // Taking first<PACKAGE_HEAD_SIZE>() of a shorter span is undefined behaviour, so the size
    // check has to stop the test before the head is decoded. The directory check does the same for
    // the subspans taken in the loop below.
    ASSERT_GE(bytes.size(), PACKAGE_HEAD_SIZE);
    EXPECT_EQ(package.substr(0, PACKAGE_LABEL.size()), PACKAGE_LABEL);
    const int count = decode_package_head(bytes.first<PACKAGE_HEAD_SIZE>());
    ASSERT_EQ(count, static_cast<int>(members.size()));
    ASSERT_TRUE(package_directory_fits(count, static_cast<long long>(package.size())));
    for (std::size_t i = 0; i < members.size(); ++i) {
      const PackageMember m =
          decode_package_member(bytes.subspan(PACKAGE_HEAD_SIZE + i * PACKAGE_ENTRY_SIZE).first<PACKAGE_ENTRY_SIZE>());
      EXPECT_EQ(m.name, members[i].name);
      ASSERT_TRUE(package_member_fits(m, static_cast<long long>(package.size())));
      // A member's offset counts from the start of the package, not from the end of the directory.
      // The fit is asserted first because substr throws when the offset lies past the end.
      EXPECT_EQ(package.substr(m.offset, m.length), members[i].data);
    }
  }

  // What a reader must refuse in a package's head and directory.
  std::string head = qfmkdisc::package_bytes({{"00001", "text"}});
  auto head_of = [](const std::string& p) { return bytes_of(p).first<PACKAGE_HEAD_SIZE>(); };
  std::string unusable = head;
  // Only the second byte of the field is changed, so a decoder that checked the first byte alone
  // would miss it. The answer for such a head is -1, which keeps it apart from a package with a
  // count of zero.
  unusable[PACKAGE_ZERO_AT + 1] = 1;
  EXPECT_EQ(decode_package_head(head_of(unusable)), -1);
  std::string negative = head;
  // The two bytes FFh FFh are -1 when read as a signed 16-bit number. The decoder turns such a
  // count into 0, so the package reads as empty and no directory entry is looked for.
  negative[PACKAGE_COUNT_AT] = negative[PACKAGE_COUNT_AT + 1] = '\xFF';
  EXPECT_EQ(decode_package_head(head_of(negative)), 0);
  // The size has room for the head and one entry, while the count claims two.
  EXPECT_FALSE(package_directory_fits(2, static_cast<long long>(PACKAGE_HEAD_SIZE + PACKAGE_ENTRY_SIZE)));
  // A member may end exactly at the end of the package: 30 + 4 = 34 fits in 34 bytes and 30 + 5 =
  // 35 does not. In the last check the sum of offset and length would wrap in 32 bits to 10h,
  // which looks as if it fitted, so the comparison has to be made without that wrap.
  EXPECT_FALSE(package_member_fits(PackageMember{"1", 30, 5}, 34));
  EXPECT_TRUE(package_member_fits(PackageMember{"1", 30, 4}, 34));
  EXPECT_FALSE(package_member_fits(PackageMember{"1", 0xFFFFFFF0u, 0x20}, 34));

  // Where a name puts a document: the builder's folders and packages are the program's.
  struct Name {
    const char* name;
    const char* folder;
    const char* package;
    const char* package_folder;
    const char* member;
  };
  // The parts are cut from the name by position. For GEN00001.txt the folder is the first four
  // characters, GEN0; the package is the first three, GEN.pkg; the package's folder is the first
  // two, GE; and the member is what follows the third, without the extension: 00001. A name of
  // just three characters leaves an empty member name.
  for (const Name& n : {Name{"GEN00001.txt", "GEN0", "GEN.pkg", "GE", "00001"},
                        Name{"KJ0A3.tab", "KJ0A", "KJ0.pkg", "KJ", "A3"}, Name{"KJ0A3", "KJ0A", "KJ0.pkg", "KJ", "A3"},
                        Name{"KJ0", "KJ0", "KJ0.pkg", "KJ", ""}}) {
    SCOPED_TRACE(n.name);
    EXPECT_EQ(document_folder(n.name), n.folder);
    EXPECT_EQ(package_of(n.name), n.package);
    EXPECT_EQ(package_folder(package_of(n.name)), n.package_folder);
    EXPECT_EQ(member_of(n.name), n.member);
  }

  // And the document store finds a document in the builder's package by its name.
  TempFolder disc;
  // The path follows the rule checked above: GEN00002.txt leads to GEN.pkg in folder GE, member
  // 00002. The wanted member is the second, so a store that returned the start of the package's
  // data would give "first" and fail.
  disc.write("QF/GE/GEN.pkg", qfmkdisc::package_bytes({{"00001", "first\r\n"}, {"00002", "second\r\nline\r\n"}}));
  FolderDrive dos(disc);
  DocumentStore store(dos, 'D', true);
  DocumentFile f = store.open("GEN00002.txt", ReadMode::text);
  ASSERT_TRUE(f);
  char line[32];
  ASSERT_NE(f.read_line(line, sizeof line), nullptr);
  // Opened as text, the member's CR LF arrives as a single newline. After its two lines the next
  // read returns null, which marks the end of the member.
  EXPECT_STREQ(line, "second\n");
  ASSERT_NE(f.read_line(line, sizeof line), nullptr);
  EXPECT_STREQ(line, "line\n");
  EXPECT_EQ(f.read_line(line, sizeof line), nullptr);
}

// --- pictures ---

qfmkdisc::Figure figure_of(std::uint8_t (*pixel)(std::size_t x, std::size_t y)) {
  qfmkdisc::Figure f;
  // The remainder keeps each palette value within 0 to 63, while the step of 7 makes neighbours
  // differ, so a shifted palette shows. Entry 10, for example, is 70 % 64 = 6.
  for (std::size_t i = 0; i < f.palette.size(); ++i) f.palette[i] = static_cast<std::uint8_t>((i * 7) % 64);
  f.pixels.resize(IMAGE_PIXELS);
  for (std::size_t y = 0; y < static_cast<std::size_t>(IMAGE_HEIGHT); ++y)
    for (std::size_t x = 0; x < static_cast<std::size_t>(IMAGE_WIDTH); ++x)
      f.pixels[y * IMAGE_WIDTH + x] = pixel(x, y);
  return f;
}

TEST(DiscFormats, PicturesReadAsTheBuilderWritesThem) {
  struct Case {
    const char* what;
    // A plain function pointer is enough here because the lambdas in the table capture nothing.
    // Each computes a pixel from its position alone, so the same picture can be made again for the
    // damage cases.
    std::uint8_t (*pixel)(std::size_t x, std::size_t y);
    // Tells which form the builder is expected to choose for this picture: compressed, or one byte
    // for each pixel.
    bool compressed;
  };
  // The damage cases below pick pictures from this table by position: index 2 must stay one that
  // compresses and index 4 one that is stored plain. New cases belong at the end. In the second
  // picture the two colours, 5Ah and A5h, differ in every bit, so the XOR of neighbours in a row
  // is FFh.
  const Case cases[] = {
      {"one colour: runs of 00h over whole chunks", [](std::size_t, std::size_t) -> std::uint8_t { return 0; }, true},
      {"a colour and its complement in turn: runs of FFh",
       [](std::size_t x, std::size_t) -> std::uint8_t { return x % 2 ? 0x5A : 0xA5; }, true},
      {"stripes across the rows", [](std::size_t, std::size_t y) -> std::uint8_t { return y / 10 % 2 ? 3 : 200; }, true},
      {"a gradient", [](std::size_t x, std::size_t y) -> std::uint8_t { return static_cast<std::uint8_t>(x + y); }, true},
      {"noise, stored plain",
       [](std::size_t x, std::size_t y) -> std::uint8_t {
         // The pixel's index is mixed by shifts, XORs and multiplications into bytes with no
         // pattern worth compressing. No random source is involved, so the picture is the same on
         // every run. The overflow is intended: unsigned 64-bit arithmetic wraps by definition.
         std::uint64_t z = (y * IMAGE_WIDTH + x) + 0x9E3779B97F4A7C15ull;
         z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
         z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
         return static_cast<std::uint8_t>(z ^ (z >> 31));
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const qfmkdisc::Figure f = figure_of(c.pixel);
    const std::string scf = qfmkdisc::scf_bytes(f);
    EXPECT_EQ(scf.substr(0, IMAGE_LABEL.size()), IMAGE_LABEL);
    EXPECT_EQ(static_cast<std::uint8_t>(scf[IMAGE_MARK_AT]) == IMAGE_COMPRESSED_MARK, c.compressed);
    if (!c.compressed) {
      // Plain storage adds nothing to the pixels, so the file is the data offset plus one byte for
      // each pixel.
      EXPECT_EQ(scf.size(), IMAGE_DATA_OFFSET + IMAGE_PIXELS);
    }
    const DecodedImage d = decode_image(scf);
    ASSERT_EQ(d.status, ImageStatus::ok);
    EXPECT_EQ(d.palette, f.palette);
    EXPECT_TRUE(d.pixels == f.pixels);
  }

  // Damaged pictures, made from a compressed one: each stops the decoder with its reason, and
  // the builder refuses to copy such a file onto a disc.
  const std::string good = qfmkdisc::scf_bytes(figure_of(cases[2].pixel));
  // Everything below finds its place through the tree and the chunks, which only a compressed file
  // has. If the builder stored this picture plain, the offsets would point into pixels, so the
  // test stops here.
  ASSERT_EQ(static_cast<std::uint8_t>(good[IMAGE_MARK_AT]), IMAGE_COMPRESSED_MARK);
  // The data begins with the number of tree words, low byte first: 34h 01h would mean 308. The
  // casts to an unsigned byte come before the widening because char may be signed, and a byte of
  // 80h or more would otherwise turn negative and spoil the sum.
  const std::size_t tree_words = static_cast<std::uint8_t>(good[IMAGE_DATA_OFFSET]) |
                                 static_cast<std::size_t>(static_cast<std::uint8_t>(good[IMAGE_DATA_OFFSET + 1])) * 256;
  // The first chunk lies behind the two bytes of the count and two bytes for each tree word. It
  // opens with a length word of its own, which the damage cases overwrite.
  const std::size_t first_chunk = IMAGE_DATA_OFFSET + 2 + 2 * tree_words;
  // Returns a copy of the good picture with one 16-bit word replaced, low byte first. Because the
  // original stays untouched, each damage case has exactly one fault.
  auto with_word = [&](std::size_t at, unsigned value) {
    std::string s = good;
    s[at] = static_cast<char>(value & 0xFF);
    s[at + 1] = static_cast<char>(value >> 8);
    return s;
  };
  std::string inner_nodes_only = good;
  // Every tree word becomes 0FFEh, which leaves no leaf in the tree. A code then never arrives at
  // a pixel value, and following it leads outside the tree, which the decoder has to notice before
  // it reads there.
  for (std::size_t w = 0; w < tree_words; ++w) {
    inner_nodes_only[IMAGE_DATA_OFFSET + 2 + 2 * w] = '\xFE';
    inner_nodes_only[IMAGE_DATA_OFFSET + 3 + 2 * w] = '\x0F';
  }
  struct Damage {
    const char* what;
    std::string bytes;
    ImageStatus status;
  };
  // The cuts fall in successive parts of the file, so each stage of the decoder meets a short
  // file. The tree is cut at half its bytes, as it has two for each word. The chunk keeps its
  // length word and eight bytes. The limits are tested one above the maximum, and the plain
  // picture lacks just its last byte.
  const Damage damage[] = {
      {"cut in its label", good.substr(0, 5), ImageStatus::short_file},
      {"cut in its palette", good.substr(0, 500), ImageStatus::short_file},
      {"cut in its tree", good.substr(0, IMAGE_DATA_OFFSET + 2 + tree_words), ImageStatus::short_file},
      {"cut in a chunk", good.substr(0, first_chunk + 10), ImageStatus::short_file},
      {"a tree of no words", with_word(IMAGE_DATA_OFFSET, 0), ImageStatus::bad_tree},
      {"a tree of more words than it may hold", with_word(IMAGE_DATA_OFFSET, IMAGE_MAX_TREE_WORDS + 1),
       ImageStatus::bad_tree},
      {"a code that walks out of the tree", inner_nodes_only, ImageStatus::bad_tree},
      {"a chunk longer than a chunk may be", with_word(first_chunk, IMAGE_MAX_CHUNK_BYTES + 1),
       ImageStatus::chunk_too_long},
      {"a chunk whose codes end before its pixels", with_word(first_chunk, 0), ImageStatus::codes_used_up},
      {"a plain picture one pixel short", qfmkdisc::scf_bytes(figure_of(cases[4].pixel)).substr(0, IMAGE_DATA_OFFSET + IMAGE_PIXELS - 1),
       ImageStatus::short_file},
  };
  for (const Damage& c : damage) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decode_image(c.bytes).status, c.status);
    qfmkdisc::Figure back;
    EXPECT_FALSE(qfmkdisc::decode_scf(c.bytes, back));
  }
}

// --- document headers ---

TEST(DiscFormats, DocumentHeadersReadAsTheBuilderWritesThem) {
  struct Case {
    const char* what;
    qfmkdisc::SourceText text;
    // The selections go to the builder apart from the text, and come back in the header's own list
    // in the same order.
    std::vector<Selection> log;
  };
  qfmkdisc::SourceText plain;
  plain.title = "Genesis 1";
  plain.body = {"In the beginning God created the heaven and the earth.", "And the earth was without form."};

  qfmkdisc::SourceText every_field;
  every_field.comments = {"made by the builder", "for the round trip"};
  every_field.unique_id = "KJV Genesis 1";
  every_field.title = "Genesis 1";
  // The first name contains a comma, so it must come back as one author. A reader that split
  // authors at commas would find three here, not two.
  every_field.authors = {"Moses, Prophet", "Aaron"};
  every_field.subject = "The Old Testament; Genesis";
  every_field.journal = "The King James Bible";
  every_field.volume = "1";
  every_field.date = "1611";
  every_field.body = {"In the beginning."};

  qfmkdisc::SourceText long_fields;  // over many lines: the reader joins them with one blank
  // The words are numbered, so one that is lost, doubled or joined to its neighbour where the
  // lines meet changes the title. Sixty of them with single blanks between come to 409 characters.
  for (int i = 0; i < 60; ++i) long_fields.title += (i ? " " : "") + std::string("word") + std::to_string(i);
  for (int i = 0; i < 150; ++i) long_fields.subject += (i ? " " : "") + std::string("subject") + std::to_string(i);
  for (int i = 0; i < 20; ++i) long_fields.authors.push_back("Author Number " + std::to_string(i) + " Of Many");
  long_fields.body = {"Body."};

  qfmkdisc::SourceText at_the_limits;  // what the builder takes at most, kept whole
  // The title is built from groups of ten characters, nine letters and a blank, which gives the
  // builder places to break the line. The loop leaves out the last group, which ends in a capital
  // T instead of a blank. For a limit of 200 that is 19 groups and the final ten. Losing even the
  // last character is then visible. The subject is built the same way.
  for (std::size_t i = 0; i + 1 < TITLE_LIMIT / 10; ++i) at_the_limits.title += std::string(9, 't') + " ";
  at_the_limits.title += std::string(9, 't') + "T";
  at_the_limits.unique_id = std::string(UNIQUE_ID_LIMIT, 'i');
  at_the_limits.journal = std::string(JOURNAL_LIMIT, 'j');
  at_the_limits.volume = std::string(VOLUME_LIMIT, 'v');
  at_the_limits.date = std::string(DATE_LIMIT, 'd');
  // Three digits take the place of three letters, so each name has exactly the longest length
  // allowed and still differs from the others. This holds as long as 100 + i keeps to three
  // digits.
  for (int i = 0; i < MAX_AUTHORS; ++i) at_the_limits.authors.push_back(std::string(AUTHOR_LIMIT - 3, 'a') + std::to_string(100 + i));
  for (std::size_t i = 0; i + 1 < SUBJECT_LIMIT / 10; ++i) at_the_limits.subject += std::string(9, 's') + " ";
  at_the_limits.subject += std::string(9, 's') + "S";
  at_the_limits.body = {"Body."};
  std::vector<Selection> many;
  // The numbered names make the selections differ, so a reader that mixed up their order would be
  // caught even though the descriptions are alike.
  for (int i = 0; i < MAX_SELECTIONS; ++i)
    many.push_back({std::string(DESCRIPTION_LIMIT, 'd'), "KJ" + std::to_string(100 + i) + ".scf", "01023005.aud"});

  qfmkdisc::SourceText longest_lines;  // lines the program reads whole, line end and all
  longest_lines.comments = {std::string(HEADER_LINE_TEXT_MAX - 1, 'c'), "next"};
  // The long word, the tag and one further character add up to exactly HEADER_LINE_TEXT_MAX. With
  // "A " in front the sum is one character too many, so the word cannot share a line with the tag
  // and the short word. The title must still come back with single blanks around it.
  longest_lines.title = "A " + std::string(HEADER_LINE_TEXT_MAX - TAG_TITLE.size() - 1, 'w') + " title";
  longest_lines.subject = std::string(HEADER_LINE_TEXT_MAX - TAG_SUBJECT.size() - 1, 's');
  longest_lines.body = {"Body."};

  qfmkdisc::SourceText field_like_body;  // a body line that looks like a field is still body
  field_like_body.title = "Prices";
  field_like_body.body = {"$5 a copy{, or $4 by the dozen}", "and more."};

  const Case cases[] = {
      {"a title and a body", plain, {}},
      {"every field and two selections", every_field,
       {{"A map of Eden", "KJ001.scf", "01023005.aud"}, {"The books of the Bible", "KJ002.tab", ""}}},
      {"fields over several lines", long_fields, {}},
      {"every field at its limit", at_the_limits, many},
      {"the longest comment and words", longest_lines, {}},
      {"a body that begins with a $", field_like_body, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh folder, declared before the drive and the file that use it, so that
    // it is destroyed after them.
    TempFolder disc;
    disc.write("QF/GEN0/GEN00001.txt", qfmkdisc::document_bytes(c.text, c.log));
    FolderDrive dos(disc);
    platform::File f = platform::File::open(dos, "\\QF\\GEN0\\GEN00001.txt", "rt");
    ASSERT_TRUE(f);
    // The line source reads from f itself. The same open file is therefore used again below, after
    // a seek, to check the body position.
    FileLineSource source(f);
    DocumentHeader h;
    parse_document_header(source, h);
    EXPECT_EQ(h.comments, c.text.comments);
    EXPECT_EQ(h.unique_id, c.text.unique_id);
    EXPECT_EQ(h.title, c.text.title);
    EXPECT_EQ(h.authors, c.text.authors);
    EXPECT_EQ(h.subject, c.text.subject);
    EXPECT_EQ(h.journal, c.text.journal);
    EXPECT_EQ(h.volume, c.text.volume);
    EXPECT_EQ(h.date, c.text.date);
    // The sizes must agree before the loop indexes both lists by the same number.
    ASSERT_EQ(h.selections.size(), c.log.size());
    for (std::size_t i = 0; i < c.log.size(); ++i) {
      EXPECT_EQ(h.selections[i].description, c.log[i].description);
      EXPECT_EQ(h.selections[i].name, c.log[i].name);
      EXPECT_EQ(h.selections[i].name2, c.log[i].name2);
    }
    // The body begins where the header says, at its first line or at the empty line the
    // builder puts before a line that would read as a field.
    ASSERT_EQ(f.seek(h.body_position, platform::SeekOrigin::set), 0);
    std::string line;
    ASSERT_TRUE(f.gets(line, HEADER_LINE_SIZE - 1));
    if (body_needs_guard(c.text.body.front())) {
      EXPECT_EQ(line, "\n");
      ASSERT_TRUE(f.gets(line, HEADER_LINE_SIZE - 1));
    }
    // The file is open as text, so the line ends in a bare newline here although the builder's
    // lines end in CR LF.
    EXPECT_EQ(line, c.text.body.front() + "\n");
  }
}

// --- help and message files ---

qfmkdisc::SourceFile source_of(std::string_view text) {
  qfmkdisc::SourceFile file;
  qfmkdisc::split_source_lines("texts.txt", text, file);
  return file;
}

// A written text file's lines as the program reads them: the CR LF ends gone.
std::vector<std::string> lines_read(const std::string& bytes) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", at);
    lines.push_back(bytes.substr(at, end - at));
    // A last line without CR LF gives npos, and substr then takes what remains. Setting the
    // position to the size ends the loop; adding 2 to npos would wrap round to 1 and start the
    // walk over near the beginning. A CR LF at the very end adds no empty line.
    at = end == std::string::npos ? bytes.size() : end + 2;
  }
  return lines;
}

TEST(DiscFormats, HelpAndMessageFilesReadAsTheBuilderWritesThem) {
  struct Topic {
    int number;
    int pages;
    std::vector<std::string> shown;  // every text line as shown, pages filled out
  };
  struct Case {
    const char* what;
    std::string source;
    std::vector<Topic> topics;
  };
  // A help page holds eight lines, as the case with the early break shows: "First" is followed by
  // seven filled lines. Nine lines are thus the fewest that need a second page. The last page is
  // not filled out, so nine lines are expected back and not sixteen. Each is shown with two blanks
  // in front.
  std::string nine_lines;
  std::vector<std::string> nine_shown;
  for (int i = 1; i <= 9; ++i) {
    nine_lines += "Line " + std::to_string(i) + "\n";
    nine_shown.push_back("  Line " + std::to_string(i));
  }
  const std::string widest(HELP_TEXT_WIDTH, 'w');
  const Case cases[] = {
      {"a topic of one page", "@topic 0\nWelcome to the program.\n", {{0, 1, {"  Welcome to the program."}}}},
      {"a topic over two pages", "@topic 7\n" + nine_lines, {{7, 2, nine_shown}}},
      {"a page broken early is filled out",
       "@topic 24\nFirst\n@page\nSecond\n",
       {{24, 2, {"  First", "  ", "  ", "  ", "  ", "  ", "  ", "  ", "  Second"}}}},
      {"quotes in the text and a line of the widest", "@topic 3\nPress \"Enter\" now\n" + widest + "\n",
       {{3, 1, {"  Press \"Enter\" now", "  " + widest}}}},
      {"topics in the source's order", "@topic 5\nFive\n@topic 1\nOne\n", {{5, 1, {"  Five"}}, {1, 1, {"  One"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes, error;
    ASSERT_TRUE(qfmkdisc::build_help_file(source_of(c.source), bytes, error)) << error;
    const std::vector<std::string> lines = lines_read(bytes);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(is_end_marker(lines.back()));
    std::vector<Topic> found;
    // The last line is the end marker, already checked, so the loop stops before it. The markers
    // found must not include another one, because a reader would stop there and miss the topics
    // after it.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      int numbers[2] = {-1, -1};
      // An empty line is no special case: index 0 of an empty string gives the null character, so
      // the line counts as text of the current topic.
      if (lines[i][0] == '#') {
        ASSERT_FALSE(is_end_marker(lines[i]));
        ASSERT_EQ(scan_marker(lines[i], 'H', 2, numbers), 2) << lines[i];
        found.push_back({numbers[0], numbers[1], {}});
      } else {
        // Text before the first topic marker would have no topic to belong to, and back() on an
        // empty list is undefined.
        ASSERT_FALSE(found.empty());
        // lines_read has removed the line end, while help_text_line is given a line as the program
        // reads it, so a newline is put back.
        found.back().shown.push_back(help_text_line(lines[i] + "\n"));
      }
    }
    ASSERT_EQ(found.size(), c.topics.size());
    for (std::size_t t = 0; t < found.size(); ++t) {
      EXPECT_EQ(found[t].number, c.topics[t].number);
      EXPECT_EQ(found[t].pages, c.topics[t].pages);
      EXPECT_EQ(found[t].shown, c.topics[t].shown);
      EXPECT_LE(found[t].shown.size(), static_cast<std::size_t>(found[t].pages * HELP_PAGE_LINES));
    }
  }

  // The message file: its blocks numbered by their order, each line within what is read.
  std::string messages, error;
  // The source names exit first, then welcome and banner. The checks below find each block through
  // its own constant, so they pass only if the builder orders the blocks by the program's
  // numbering and not by the source.
  ASSERT_TRUE(qfmkdisc::build_message_file(
      source_of("@exit\nGoodbye.\n@welcome\nWelcome,\nreader.\n@banner\n" + std::string(MESSAGE_TEXT_WIDTH, 'b') + "\n"),
      messages, error))
      << error;
  std::vector<std::vector<std::string>> blocks;
  const std::vector<std::string> lines = lines_read(messages);
  ASSERT_TRUE(is_end_marker(lines.back()));
  // Each marker opens a new block, so a block's index is its place in the file. The lines that
  // follow go to the newest block.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    int number = 0;
    if (scan_marker(lines[i], 'M', 1, &number) == 1) {
      blocks.emplace_back();
    } else {
      ASSERT_FALSE(blocks.empty());
      ASSERT_LE(lines[i].size() + 1, static_cast<std::size_t>(MESSAGE_LINE_MAX));  // with its line end
      blocks.back().push_back(lines[i]);
    }
  }
  // Three blocks must be there before the constants are used as indexes into the list.
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[MESSAGE_WELCOME], (std::vector<std::string>{"Welcome,", "reader."}));
  EXPECT_EQ(blocks[MESSAGE_BANNER], (std::vector<std::string>{std::string(MESSAGE_TEXT_WIDTH, 'b')}));
  EXPECT_EQ(blocks[MESSAGE_EXIT], (std::vector<std::string>{"Goodbye."}));

  // Marker lines as the program reads them, the builder's and others.
  struct Marker {
    const char* line;
    char kind;
    int found;
    int first, second;
  };
  // Blanks and a sign may stand before a number, and too large a number stops at 2147483647
  // instead of wrapping. The scan ends at the first thing that is not a number, so "#Hx 2" gives
  // none even though a 2 follows. A marker of another kind gives none either.
  for (const Marker& m : {Marker{"#H3 2", 'H', 2, 3, 2}, Marker{"#H 3 +2", 'H', 2, 3, 2}, Marker{"#H-1 2", 'H', 2, -1, 2},
                          Marker{"#H3", 'H', 1, 3, 0}, Marker{"#Hx 2", 'H', 0, 0, 0}, Marker{"#M7", 'M', 1, 7, 0},
                          Marker{"#M7", 'H', 0, 0, 0}, Marker{"#H99999999999 1", 'H', 2, 2147483647, 1}}) {
    SCOPED_TRACE(m.line);
    int numbers[2] = {0, 0};
    EXPECT_EQ(scan_marker(m.line, m.kind, 2, numbers), m.found);
    EXPECT_EQ(numbers[0], m.first);
    EXPECT_EQ(numbers[1], m.second);
  }
  EXPECT_TRUE(is_end_marker(lines_read(std::string(HELP_END_MARKER)).front()));
  EXPECT_TRUE(is_end_marker(lines_read(std::string(MESSAGE_END_MARKER)).front()));
  EXPECT_FALSE(is_end_marker("#H"));
}

// --- clip names and CD audio ---

TEST(DiscFormats, ClipNamesGiveTheirPlaceOnTheAudioTrack) {
  // A name holds two digits of minutes, two of seconds, one of tenths and three for the length in
  // seconds. 01023005 is thus 1 minute 2.3 seconds, for 5 seconds. The kind is the third letter of
  // the extension as a capital, or a blank if there is none.
  struct Case {
    const char* name;
    bool read;               // the program finds a place in it
    long start;              // clip_start_sector
    std::uint32_t first;     // where it plays from
    std::uint32_t count;
    char kind;
    bool builder_writes;     // is_clip_name
  };
  // The start is rounded down before 150 sectors are taken off: 99:59.9 is 5999.9 x 75 = 449992.5,
  // so 449992 - 150 = 449842. The name 00010010 gives 75 - 150 = -75; its span begins at 0
  // instead, but the count stays at 10 x 75 = 750. A length of zero is read as a span of no
  // sectors.
  const Case cases[] = {
      {"01023005.aud", true, 4522, 4522, 375, 'D', true},  // (62.3 s x 75, whole part) - 150
      {"00020000.aur", true, 0, 0, 0, 'R', true},
      {"01023005.AUD", true, 4522, 4522, 375, 'D', true},
      {"99599999.aud", true, 449842, 449842, 74925, 'D', true},
      {"00010010.aud", true, -75, 0, 750, 'D', true},  // named before 00:02.0: played from sector 0
      {"01603005.aud", true, 8872, 8872, 375, 'D', false},  // 60 seconds: read, but not written
      {"01023005.wav", true, 4522, 4522, 375, 'V', false},  // the audio folder's files
      {"01023005.txt", true, 4522, 4522, 375, 'T', false},
      {"01023005.a", true, 4522, 4522, 375, ' ', false},
      {"0102300X.aud", false, 0, 0, 0, ' ', false},
      {"01023005aud", false, 0, 0, 0, ' ', false},
      {"0102.aud", false, 0, 0, 0, ' ', false},
      {"", false, 0, 0, 0, ' ', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<ClipName> name = decode_clip_name(c.name);
    const std::optional<ClipSpan> span = clip_span(c.name);
    ASSERT_EQ(name.has_value(), c.read);
    ASSERT_EQ(span.has_value(), c.read);
    EXPECT_EQ(is_clip_name(c.name), c.builder_writes);
    // Without a value there is nothing to compare, and dereferencing the empty optionals below
    // would be undefined.
    if (!c.read) continue;
    EXPECT_EQ(clip_start_sector(*name), c.start);
    EXPECT_EQ(span->first_sector, c.first);
    EXPECT_EQ(span->count, c.count);
    EXPECT_EQ(span->seconds * CD_SECTORS_PER_SECOND, static_cast<int>(c.count));
    EXPECT_EQ(span->kind, c.kind);
  }
  // Samples are signed 16-bit numbers with the low byte first: 34h 12h is 1234h, FFh FFh is -1,
  // and 00h 80h is the lowest value, -32768.
  const std::uint8_t samples[] = {0x34, 0x12, 0xFF, 0xFF, 0x00, 0x80};
  EXPECT_EQ(cd_audio_sample(samples), 0x1234);
  EXPECT_EQ(cd_audio_sample(samples + 2), -1);
  EXPECT_EQ(cd_audio_sample(samples + 4), -32768);
  // One frame is a left and a right sample of two bytes each, hence the factor of 4.
  EXPECT_EQ(CD_FRAMES_PER_SECTOR * 4, static_cast<long>(CD_AUDIO_SECTOR));
}

// --- raw data sectors of a BIN file ---

TEST(DiscFormats, RawDataSectorsCarryTheirPlaceTheirDataAndTheirChecks) {
  struct Case {
    std::uint32_t sector;
    bool mode2;
    // The place on the disc is the sector plus 150, split into minutes, seconds and 75ths. For
    // 4499 that is 4649 = 61 x 75 + 74, so 01:01:74. Each byte holds two decimal digits, so 74 is
    // stored as 74h. Sector 449849 gives 99:59:74, the last place that two digits of minutes can
    // name.
    std::array<std::uint8_t, 3> msf;  // minute, second, frame of the disc, in BCD
  };
  for (const Case& c : {Case{0, false, {0x00, 0x02, 0x00}}, Case{0, true, {0x00, 0x02, 0x00}},
                        Case{4499, false, {0x01, 0x01, 0x74}}, Case{449849, true, {0x99, 0x59, 0x74}}}) {
    SCOPED_TRACE(std::to_string(c.sector) + (c.mode2 ? " mode 2" : " mode 1"));
    std::array<std::uint8_t, CD_DATA_BLOCK> data{};
    // The bytes step by 7 and start from the sector number, so data stored a little too early or
    // too late does not match.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + c.sector);
    std::array<std::uint8_t, CD_RAW_SECTOR> raw{};
    encode_data_sector(c.sector, data.data(), c.mode2, raw.data());
    EXPECT_TRUE(std::equal(CD_SYNC.begin(), CD_SYNC.end(), raw.begin()));
    EXPECT_EQ((std::array<std::uint8_t, 3>{raw[CD_HEADER], raw[CD_HEADER + 1], raw[CD_HEADER + 2]}), c.msf);
    EXPECT_EQ(raw[CD_MODE], c.mode2 ? 2 : 1);
    const std::size_t at = c.mode2 ? CD_MODE2_DATA_AT : CD_MODE1_DATA_AT;
    EXPECT_TRUE(std::equal(data.begin(), data.end(), raw.begin() + static_cast<std::ptrdiff_t>(at)));
    // The checks a drive makes: the EDC over what it covers, and the parity computed again.
    const std::size_t edc_from = c.mode2 ? 16 : 0, edc_at = at + CD_DATA_BLOCK;
    EXPECT_EQ(le32(raw.data() + edc_at), cd_edc(raw.data() + edc_from, edc_at - edc_from));
    std::array<std::uint8_t, CD_RAW_SECTOR> again = raw;
    // Clearing from the P parity to the end removes the parity bytes before they are computed
    // again from the rest. The whole sector is then compared, so the encoder and put_cd_parity
    // must agree on each byte.
    std::fill(again.begin() + CD_P_PARITY, again.end(), std::uint8_t{0});
    put_cd_parity(again.data());
    EXPECT_TRUE(again == raw);
  }
}

// --- WAV files ---

// A file of qf export in memory.
class MemoryFile : public platform::OutputFile {
 public:
  // Public so that a test can look at the finished file. It must not be shortened below the
  // current position, because write and read subtract that position from its size.
  std::string bytes;
  // Overwrites what already lies at the position and appends the rest. With 44 bytes held and the
  // position at 42, a write of 10 replaces 2 and leaves 52. This lets a writer go back and fill in
  // a size field without changing the length of the file.
  bool write(const void* data, std::size_t size) override {
    bytes.replace(at_, std::min(size, bytes.size() - at_), static_cast<const char*>(data), size);
    at_ += size;
    return true;
  }
  // Refusing a place beyond the end keeps the position at or below the size. Otherwise the
  // subtraction in write and read would wrap to a huge number. The end itself is allowed, since
  // that is where appending happens.
  bool seek(std::int64_t position) override {
    if (position < 0 || static_cast<std::size_t>(position) > bytes.size()) return false;
    at_ = static_cast<std::size_t>(position);
    return true;
  }
  std::int64_t tell() override { return static_cast<std::int64_t>(at_); }
  std::int64_t length() override { return static_cast<std::int64_t>(bytes.size()); }
  // Near the end it gives fewer bytes than asked for, and at the end 0. Reading moves the same
  // position that writing uses.
  std::size_t read(void* into, std::size_t size) override {
    const std::size_t n = std::min(size, bytes.size() - at_);
    bytes.copy(static_cast<char*>(into), n, at_);
    at_ += n;
    return n;
  }

 private:
  std::size_t at_ = 0;
};

WavSamples wav_samples(const std::string& file) {
  return find_wav_samples(
      [&](std::uint64_t offset, std::span<std::uint8_t> into) {
        // The offset is compared first, so the subtraction after it cannot wrap. A read that does
        // not fit is refused whole; nothing is copied in part.
        if (offset > file.size() || file.size() - offset < into.size()) return false;
        file.copy(reinterpret_cast<char*>(into.data()), into.size(), offset);
        return true;
      },
      file.size());
}

// A WAV file of these chunks.
std::string wav(const std::vector<std::pair<std::string, std::string>>& chunks, std::string_view riff = "RIFF") {
  auto u32 = [](std::size_t v) {
    std::string s(4, '\0');
    put_le32(reinterpret_cast<std::uint8_t*>(s.data()), static_cast<std::uint32_t>(v));
    return s;
  };
  std::string body = "WAVE";
  for (const auto& [id, data] : chunks) {
    // The size field counts the data alone, while a chunk of odd size is followed by a pad byte so
    // that the next one starts at an even place. "LIST" with the 3 bytes "odd" therefore states 3
    // and takes up 4 after its head.
    body += id + u32(data.size()) + data;
    if (data.size() % 2) body += '\0';
  }
  return std::string(riff) + u32(body.size()) + body;
}

std::string wav_format(unsigned format, unsigned channels, std::uint32_t rate, unsigned bits) {
  std::string s(16, '\0');
  auto* b = reinterpret_cast<std::uint8_t*>(s.data());
  put_le16(b, format);
  put_le16(b + 2, channels);
  put_le32(b + 4, rate);
  // The derived fields follow from the others: for CD audio, 44100 x 2 x 16 / 8 = 176400 bytes a
  // second, and 2 x 16 / 8 = 4 bytes a frame.
  put_le32(b + 8, rate * channels * bits / 8);
  put_le16(b + 12, channels * bits / 8);
  put_le16(b + 14, bits);
  return s;
}

TEST(DiscFormats, WavFilesOfCdAudioAreFoundWhereverTheirSamplesLie) {
  // qf export's own WAV of a clip: read back as the --audio track is read.
  auto encoder = platform::open_host_module<platform::AudioEncoder>(platform::host_module_folders(),
                                                                    "qf-file-encoders.so", "qf_make_audio_encoder");
  ASSERT_NE(encoder, nullptr);
  constexpr std::uint32_t SECTORS = 3;
  std::vector<std::int16_t> samples(SECTORS * CD_FRAMES_PER_SECTOR * 2);
  // The value wraps within 16 bits and starts at -20000. As 37 is odd, no value returns before
  // 65536 samples, far more than there are here, so a shift of even one sample is noticed.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i * 37 - 20000);
  MemoryFile exported;
  std::size_t given = 0;
  std::string error;
  ASSERT_TRUE(encoder->encode(exported, platform::AudioFileFormat::wav, SECTORS * CD_FRAMES_PER_SECTOR,
                              [&](std::int16_t* into, long max) {
                                // The encoder counts in frames and the vector in samples, so the
                                // request is doubled and the answer halved. The position in given
                                // carries over from call to call, and once the samples are used up
                                // the callback returns 0.
                                const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(max) * 2, samples.size() - given);
                                std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(given), n, into);
                                given += n;
                                return static_cast<long>(n / 2);
                              },
                              error))
      << error;
  const WavSamples found = wav_samples(exported.bytes);
  ASSERT_EQ(found.fault, WavFault::none);
  EXPECT_EQ(found.bytes, SECTORS * CD_AUDIO_SECTOR);
  TempFolder folder;
  const auto path = folder.write("clip.wav", exported.bytes);
  const auto track = platform::open_wav_audio(path, error);
  ASSERT_NE(track, nullptr) << error;
  // One sector more than the file holds is asked for, and the answer must stop at the three that
  // exist.
  EXPECT_EQ(track->playable(0, SECTORS + 1), SECTORS);
  std::vector<std::uint8_t> sector(CD_AUDIO_SECTOR);
  ASSERT_TRUE(track->read(SECTORS - 1, 1, sector.data()));
  // The last sector is compared because its place depends on both the sample offset and the sector
  // size being right. Its first sample has the index 2 x the frames of a sector x 2, for the two
  // sectors before it.
  const std::size_t last = (SECTORS - 1) * CD_FRAMES_PER_SECTOR * 2;
  for (std::size_t i = 0; i < sector.size() / 2; ++i) ASSERT_EQ(cd_audio_sample(&sector[2 * i]), samples[last + i]) << i;

  // The walk through other files' chunks, and what it refuses.
  const std::string cd = wav_format(WAV_PCM, 2, 44100, 16);
  const std::string four_frames(16, 'a');
  struct Case {
    const char* what;
    std::string file;
    WavFault fault;
    std::uint64_t offset, bytes;
  };
  const std::string streamed = [&] {
    std::string s = wav({{"fmt ", cd}, {"data", four_frames}});
    // The size field of the data chunk is the four bytes just before the samples. The file is 44 +
    // 16 = 60 bytes long, so the field is at 60 - 16 - 4 = 40.
    put_le32(reinterpret_cast<std::uint8_t*>(s.data()) + s.size() - four_frames.size() - 4, 0xFFFFFFFFu);
    return s;
  }();
  // The usual offset is 12 bytes of RIFF head, 8 + 16 of format and 8 of data head: 44. With odd
  // chunks it is 12 + 12 + 28 + 10 + 8 = 70, each padded to an even size. A data size larger than
  // the file is cut to what is there, 50 - 44 = 6 bytes in the short file. With a fault, offset
  // and size are both 0. The cut head states its length of 11 because its zero bytes would
  // otherwise end the literal.
  const Case cases[] = {
      {"the format, then the samples", wav({{"fmt ", cd}, {"data", four_frames}}), WavFault::none, 44, 16},
      {"chunks of odd size before them, with their pad bytes",
       wav({{"LIST", "odd"}, {"fmt ", cd + "xyz"}, {"fact", "1"}, {"data", four_frames}}), WavFault::none, 70, 16},
      {"a data size left at its maximum", streamed, WavFault::none, 44, 16},
      {"samples cut short by the file's end", wav({{"fmt ", cd}, {"data", four_frames}}).substr(0, 50),
       WavFault::none, 44, 6},
      {"not a RIFF file", wav({{"fmt ", cd}, {"data", four_frames}}, "RIFX"), WavFault::not_wav, 0, 0},
      {"a head cut short", std::string("RIFF\x10\0\0\0WAV", 11), WavFault::not_wav, 0, 0},
      {"no samples", wav({{"fmt ", cd}, {"LIST", "info"}}), WavFault::no_samples, 0, 0},
      {"a chunk that claims more than the file", wav({{"fmt ", cd}}) + "LIST\xFF\xFF\xFF\x0F", WavFault::no_samples, 0, 0},
      {"a format chunk too short", wav({{"fmt ", cd.substr(0, 14)}, {"data", four_frames}}), WavFault::damaged_format,
       0, 0},
      {"mono", wav({{"fmt ", wav_format(WAV_PCM, 1, 44100, 16)}, {"data", four_frames}}), WavFault::not_cd_audio, 0, 0},
      {"48 kHz", wav({{"fmt ", wav_format(WAV_PCM, 2, 48000, 16)}, {"data", four_frames}}), WavFault::not_cd_audio, 0, 0},
      {"8 bits", wav({{"fmt ", wav_format(WAV_PCM, 2, 44100, 8)}, {"data", four_frames}}), WavFault::not_cd_audio, 0, 0},
      {"floating point", wav({{"fmt ", wav_format(3, 2, 44100, 16)}, {"data", four_frames}}), WavFault::not_cd_audio, 0,
       0},
      {"samples before their format", wav({{"data", four_frames}, {"fmt ", cd}}), WavFault::samples_before_format, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WavSamples s = wav_samples(c.file);
    EXPECT_EQ(s.fault, c.fault);
    EXPECT_EQ(s.offset, c.offset);
    EXPECT_EQ(s.bytes, c.bytes);
  }
}

// --- exclude.wrd ---

TEST(DiscFormats, ExcludedWordsReadAsTheBuilderWritesThem) {
  struct Case {
    const char* what;
    std::vector<std::string> words;
    std::size_t kept;  // how many of them the program keeps
  };
  std::vector<std::string> at_the_limit, past_it;
  // Each word is counted with one character more than its length, so this many words of the
  // greatest length are as many as the room takes. The three digits replace three letters, which
  // keeps the words different and their length the same.
  for (int i = 0; i < EXCLUDED_WORDS_LIMIT / (EXCLUDED_WORD_MAX + 1); ++i)
    at_the_limit.push_back(std::string(EXCLUDED_WORD_MAX - 3, 'w') + std::to_string(100 + i));
  past_it = at_the_limit;
  past_it.push_back("beyond");
  const Case cases[] = {
      {"a few words", {"the", "and", "of"}, 3},
      {"a word of the longest", {std::string(EXCLUDED_WORD_MAX, 'x'), "y"}, 2},
      {"words that fill the room", at_the_limit, at_the_limit.size()},
      {"a word past the room, which the builder refuses", past_it, at_the_limit.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder disc;
    disc.write("KJV/exclude.wrd", encode_excluded_words(c.words));
    FolderDrive dos(disc);
    ExcludedWords read;
    load_excluded_words(dos, read, "KJV");
    // Words are kept from the front of the file, so a word is found exactly when its index is
    // below kept. In the last case only "beyond" is missing, and the words before it must still be
    // there.
    for (std::size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(read.contains(c.words[i]), i < c.kept) << c.words[i];
    // The builder's measure and the program's room must agree: the space is within the limit in
    // just those cases where the program keeps every word.
    EXPECT_EQ(excluded_words_space(c.words) <= static_cast<std::size_t>(EXCLUDED_WORDS_LIMIT), c.kept == c.words.size());
  }
}

// --- the index files ---

TEST(DiscFormats, IndexesReadAsTheBuilderWritesThem) {
  // The header's fields, as written and read.
  IndexHead head;
  head.first_block = 1;
  head.last_block = 4;
  // The blocks run 1, 2, 3, 4 and round again, so neighbouring letters differ and a letter table
  // read one place off does not match.
  for (std::size_t i = 0; i < head.letter_blocks.size(); ++i) head.letter_blocks[i] = static_cast<int>(1 + i % 4);
  head.key_count = 4;
  head.key_width = 30;
  std::vector<std::uint8_t> bytes;
  append_index_head(bytes, head);
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(INDEX_HEADER_FIXED_BYTES));
  const IndexHead back = decode_index_head(bytes.data());
  EXPECT_EQ(back.first_block, head.first_block);
  EXPECT_EQ(back.last_block, head.last_block);
  EXPECT_EQ(back.letter_blocks, head.letter_blocks);
  EXPECT_EQ(back.key_count, head.key_count);
  EXPECT_EQ(back.key_width, head.key_width);

  // A database's four indexes from the builder, looked up by the program.
  std::vector<qfmkdisc::IndexDocument> docs(3);
  // The words are chosen so that lookups have different answers: "beginning" is in documents 0 and
  // 1, "God" in 0 and 2, and "zebra" in 1 alone. Documents 0 and 2 also share an author and a
  // subject.
  docs[0] = {0, "KJ000.txt", {"In the beginning God created"}, "Moses, Prophet", "Genesis", "Genesis 1"};
  docs[1] = {1, "KJ001.txt", {"the zebra and the beginning"}, "Aaron", "Exodus", "Exodus 1"};
  docs[2] = {2, "KJ002.txt", {"God said"}, "Moses, Prophet", "Genesis", "Genesis 2"};
  TempFolder disc;
  // The database's folder is made before the builder is asked to write its index files into it.
  std::filesystem::create_directories(disc.path() / "KJV");
  std::vector<std::string> excluded;
  std::string error;
  ASSERT_EQ(qfmkdisc::write_indexes(disc.path() / "KJV", docs, {}, excluded, error), 0) << error;
  FolderDrive dos(disc);
  struct Lookup {
    IndexKind kind;
    const char* key;
    std::vector<int> documents;
  };
  // The keys are in lower case although the documents have capitals. An author is looked up by the
  // whole name, comma included, while a title is found by one of its words: "genesis" leads to
  // both "Genesis 1" and "Genesis 2".
  for (const Lookup& l :
       {Lookup{IndexKind::words, "beginning", {0, 1}}, Lookup{IndexKind::words, "god", {0, 2}},
        Lookup{IndexKind::words, "zebra", {1}}, Lookup{IndexKind::authors, "moses, prophet", {0, 2}},
        Lookup{IndexKind::subjects, "exodus", {1}}, Lookup{IndexKind::titles, "genesis", {0, 2}}}) {
    SCOPED_TRACE(std::string(INDEX_NAMES[static_cast<std::size_t>(l.kind)]) + " " + l.key);
    IndexState ix;
    ASSERT_EQ(open_index(ix, dos, postings_path("KJV", l.kind), dictionary_path("KJV", l.kind)), 0);
    EXPECT_GE(ix.header.first_block, 1);
    // The blocks are numbered without gaps from the first to the last, and there are as many of
    // them as keys.
    EXPECT_EQ(ix.header.last_block - ix.header.first_block + 1, ix.header.key_count);
    // This sets the place from which read_entry then takes the key, its number of documents and
    // the offset of its postings, so the two calls must come in this order.
    ASSERT_EQ(locate_key(ix, l.key), 0);
    std::string key;
    int documents = 0;
    std::uint32_t offset = 0;
    ASSERT_EQ(read_entry(ix, key, documents, offset), 1);
    EXPECT_EQ(key, l.key);
    ASSERT_EQ(documents, static_cast<int>(l.documents.size()));
    DocSet set;
    postings_to_docset(ix, offset, documents, set);
    for (int d : l.documents) EXPECT_TRUE(set.has(d)) << d;
    // Each expected document has been found in the set, and the count now shows that there are no
    // others.
    EXPECT_EQ(set.count(), documents);
    close_index(ix);
  }
}

}  // namespace
}  // namespace qf::test
