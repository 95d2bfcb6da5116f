/*
 * Each test hands a set of documents to `write_indexes`, then reads the resulting dictionary
 * (.idx) and postings (.mas) files back and checks them. Most tests go through the fixture, whose
 * `write` fills a folder of the test's own and whose `decode` turns one kind of index into a
 * `DecodedIndex`, reporting broken layout rules on the way. Where many blocks are involved, the
 * decoded index is also run through `SearchLookup`, so a well-formed index must be searchable too.
 * The limits tested come largely from field widths: 12 bits for an entry's documents, 4 for shared
 * bytes, 16 for positions. The last tests compare runs spilled to disk with a run held in memory,
 * and feed `IndexWriter` directly.
 */
#include "tools/qfmkdisc/index_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/tools/index_test_decoder.h"

namespace {

namespace fs = std::filesystem;
using qfmkdisc::IndexDocument;
using qfmkdisc_test::decode_index;
using qfmkdisc_test::DecodedIndex;
using qfmkdisc_test::Posting;
using qfmkdisc_test::read_bytes;

// Base names of the four indexes; each one stands for a pair of files, .idx and .mas.
const char* const KINDS[] = {"words", "authors", "subjects", "titles"};

// The name follows from the number, so document 7 is "D7.TXT"; the tests of refusals look for
// these names in the error text.
IndexDocument doc(unsigned number, std::vector<std::string> body, std::string author = "",
                  std::string subject = "", std::string title = "") {
  return {number, "D" + std::to_string(number) + ".TXT", std::move(body), std::move(author),
          std::move(subject), std::move(title)};
}

// Positions of every key of one document, as the decoded postings give them.
std::map<std::string, std::vector<unsigned>> positions_in(const DecodedIndex& index, unsigned document) {
  // Turns the index around, from key → documents to the keys of a single document. A key without a
  // posting for that document is left out of the map, so comparing whole maps also catches keys
  // that should not be there.
  std::map<std::string, std::vector<unsigned>> out;
  for (const auto& [key, postings] : index.postings)
    for (const Posting& p : postings)
      if (p.document == document) out[key] = p.positions;
  return out;
}

// Deterministic pseudo-random keys of lower-case letters.
std::string random_key(std::uint32_t& state, std::size_t length) {
  std::string key;
  for (std::size_t i = 0; i < length; ++i) {
    // The state is the caller's and carries on from call to call, so one seed fixes the whole
    // series of keys. The unsigned product wraps at 32 bits, and the letter is taken from the top
    // byte because the low bits of such a generator repeat after short periods.
    state = state * 1664525u + 1013904223u;
    key += static_cast<char>('a' + (state >> 24) % 26);
  }
  return key;
}

// Lines of up to 500 words.
std::vector<std::string> as_lines(const std::vector<std::string>& words) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Words 0 to 499 go on the first line, word 500 opens the second. Positions run on across
    // lines, so the word at index i of the list still gets position i in the document.
    if (i % 500 == 0) lines.emplace_back();
    lines.back() += words[i] + " ";
  }
  return lines;
}

// Gives each test a folder named after it, and keeps the excluded words and the error text of the
// latest `write` for the checks that follow.
class IndexWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(QF_BINARY_DIR) / "test-output" /
           (std::string("index_writer_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Files left by an earlier run must go, or a test could read them in place of what the writer
    // has just produced.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }

  int write(const std::vector<IndexDocument>& docs, const std::vector<std::string>& excluded_in = {}) {
    // Returns 0 on success and -1 when the documents are refused, with the reason in `error_`;
    // `excluded_` receives the words the writer itself dropped as too frequent.
    return qfmkdisc::write_indexes(dir_, docs, excluded_in, excluded_, error_);
  }

  // Demands strictly ascending keys. An index in which a key takes several entries has to be read
  // with `decode_index` and its `repeats` flag instead.
  DecodedIndex decode(const std::string& kind) { return decode_index(dir_, kind); }

  // The search finds every key that begins with a letter, and stops on the first key not
  // below a wildcard's fixed part (every `stem_step`-th key's beginnings are tried).
  void expect_search_finds_keys(const DecodedIndex& index, std::size_t stem_step = 1) {
    qfmkdisc_test::SearchLookup search(index);
    for (std::size_t i = 0; i < index.entries.size(); ++i) {
      const std::string& key = index.entries[i].key;
      // For one-letter names and names that do not begin with a letter, the block estimate stops
      // before it consults the block-key table. It may then lie more blocks away than the three
      // moves of a lookup can cover, so only the other keys are held to being found.
      if (key.size() < 2 || key[0] < 'a' || key[0] > 'z') continue;
      ASSERT_EQ(search.lookup(key), key);
      if (i % stem_step != 0) continue;
      // Proper beginnings of at least two letters: "cradle" gives "cr", "cra", "crad" and "cradl".
      for (std::size_t n = 2; n < key.size(); ++n) {
        std::string stem = key.substr(0, n);
        // The binary search relies on the entries ascending by key. It cannot run off the end,
        // since the key the stem was cut from does not sort below the stem.
        auto first = std::lower_bound(index.entries.begin(), index.entries.end(), stem,
                                      [](const auto& e, const std::string& s) { return e.key < s; });
        ASSERT_EQ(search.lookup(stem), first->key) << "stem " << stem;
      }
    }
  }

  fs::path dir_;
  std::vector<std::string> excluded_;
  std::string error_;
};

TEST_F(IndexWriterTest, TinyWordsIndexHasTheExpectedBytes) {
  ASSERT_EQ(write({doc(0, {"The cat sat."}), doc(1, {"cat, cat!"})}), 0) << error_;

  // A posting is the document number, the count of positions and the positions themselves, all
  // 16-bit with the low byte first. The list of "cat" takes 6 + 8 = 14 bytes and that of "sat" 6,
  // which gives the offsets 14 and 20 in the dictionary entries below.
  std::vector<std::uint8_t> postings = {
      0, 0, 1, 0, 1, 0,  1, 0, 2, 0, 0, 0, 1, 0,  // cat: document 0 at 1; document 1 at 0 and 1
      0, 0, 1, 0, 2, 0,                           // sat: document 0 at 2
      0, 0, 1, 0, 0, 0,                           // the: document 0 at 0
  };
  EXPECT_EQ(read_bytes(dir_ / "words.mas"), postings);

  // Two blocks of 2048 bytes: block 0 for the header and block-key table, block 1 for the entries.
  // The zeros after the last entry matter, as an entry head of zero ends a block.
  std::vector<std::uint8_t> dictionary(4096, 0);
  dictionary[0] = 1;                                     // first block
  dictionary[2] = 1;                                     // last block
  for (std::size_t i = 0; i < 26; ++i) dictionary[4 + 2 * i] = 1;  // every letter starts in block 1
  dictionary[56] = 1;                                    // one block key
  dictionary[58] = 3;                                    // three bytes wide
  dictionary[60] = 'c', dictionary[61] = 'a', dictionary[62] = 't';
  // An entry is a 16-bit head (shared bytes in the top four bits, documents in the lower twelve),
  // a 32-bit offset into words.mas, and the rest of the key with the high bit set on its last
  // letter.
  std::vector<std::uint8_t> block = {
      0x02, 0, 0,  0, 0, 0, 'c', 'a', 't' | 0x80,  // 2 documents, postings at 0
      0x01, 0, 14, 0, 0, 0, 's', 'a', 't' | 0x80,  // nothing shared with "cat"
      0x01, 0, 20, 0, 0, 0, 't', 'h', 'e' | 0x80,
  };
  std::copy(block.begin(), block.end(), dictionary.begin() + 2048);
  EXPECT_EQ(read_bytes(dir_ / "words.idx"), dictionary);
  EXPECT_TRUE(excluded_.empty());
}

TEST_F(IndexWriterTest, WordsAreSplitAsTheViewerTakesThem) {
  struct Case {
    std::vector<std::string> body;
    std::map<std::string, std::vector<unsigned>> expected;
  };
  // Expected maps hold the keys only, so places used up by other text show as gaps. In "caf\xe9 au
  // lait" the piece "caf" takes place 0 and the accented letter place 1, which puts "au" at 2. A
  // control character such as \x01 parts words like a blank, whereas \x7f counts as a character
  // above 126: "rated" and "no" touch it and are no keys.
  const Case cases[] = {
      {{"Cat's cradle"}, {{"cat's", {0}}, {"cradle", {1}}}},
      {{"(the) end."}, {{"the", {0}}, {"end", {1}}}},
      {{"well-known e.g. U.S.A."}, {{"well-known", {0}}, {"e.g", {1}}, {"u.s.a", {2}}}},
      // one-letter words hold their place but are no keys; a run of punctuation is no word
      {{"a cat -- the dog"}, {{"cat", {1}}, {"the", {2}}, {"dog", {3}}}},
      // characters above 126 hold a place of their own, and a word they touch is no whole word
      {{"caf\xe9 au lait"}, {{"au", {2}}, {"lait", {3}}}},
      {{"na\xef\xefve ok"}, {{"ok", {3}}}},
      {{"tab\tsep\x01rated\x7fno"}, {{"tab", {0}}, {"sep", {1}}}},
      {{"\xe9.clair \xe9-clair caf.\xe9 caf'\xe9 caf'.\xe9"},
       {{"clair", {1}}, {"caf", {4, 8}}}},
      {{"first line", "", "second line"}, {{"first", {0}}, {"line", {1, 3}}, {"second", {2}}}},
      {{"CAT cat Cat"}, {{"cat", {0, 1, 2}}}},
      {{"x*y what? ...dots..."}, {{"x*y", {0}}, {"what", {1}}, {"dots", {2}}}},
      {{"3:16 1,000 -5"}, {{"3:16", {0}}, {"1,000", {1}}}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_EQ(write({doc(0, cases[i].body)}), 0) << error_;
    EXPECT_EQ(positions_in(decode("words"), 0), cases[i].expected) << "case " << i;
  }
}

TEST_F(IndexWriterTest, AuthorsSubjectsAndTitlesAreIndexedWithPositions) {
  // Authors are split at semicolons and line ends, and each name is one key with its position
  // counted in names. Case and spacing are evened out, so "Doe ,Jane" becomes "doe, jane" and
  // "Brown,Ann   Lee" becomes "brown, ann lee"; the empty pieces after the last name yield no key.
  ASSERT_EQ(write({doc(0, {"body"}, "Smith, John Q; Doe ,Jane\nBrown,Ann   Lee;;  ", "Creation; the Light",
                       "In the Beginning"),
                   doc(1, {"body"}, "smith, john q", "", "The End")}),
            0)
      << error_;
  DecodedIndex authors = decode("authors");
  EXPECT_EQ(authors.keys(), (std::vector<std::string>{"brown, ann lee", "doe, jane", "smith, john q"}));
  EXPECT_EQ(positions_in(authors, 0),
            (std::map<std::string, std::vector<unsigned>>{
                {"smith, john q", {0}}, {"doe, jane", {1}}, {"brown, ann lee", {2}}}));
  EXPECT_EQ(authors.postings["smith, john q"], (std::vector<Posting>{{0, {0}}, {1, {0}}}));

  // Unlike authors, subjects and titles are indexed word by word, so the semicolon after
  // "Creation" is mere punctuation.
  EXPECT_EQ(positions_in(decode("subjects"), 0),
            (std::map<std::string, std::vector<unsigned>>{{"creation", {0}}, {"the", {1}}, {"light", {2}}}));
  DecodedIndex titles = decode("titles");
  EXPECT_EQ(positions_in(titles, 0),
            (std::map<std::string, std::vector<unsigned>>{{"in", {0}}, {"the", {1}}, {"beginning", {2}}}));
  EXPECT_EQ(titles.postings["the"], (std::vector<Posting>{{0, {1}}, {1, {0}}}));
}

TEST_F(IndexWriterTest, BlocksAreFrontCodedAndEachStartsAfresh) {
  std::vector<std::string> words;
  for (char letter : {'b', 'm', 'w'})
    for (int i = 0; i < 400; ++i)
      words.push_back(std::string(1, letter) + "ord" + static_cast<char>('a' + i / 26 % 26) +
                      static_cast<char>('a' + i % 26));
  // Each word in the documents numbered by its place, plus the first word everywhere.
  std::vector<IndexDocument> docs;
  // Document d gets words d, d + 10, d + 20 and so on, behind the leading "bordaa" that moves each
  // of them up by one place. Word 424 is 4 + 10 * 42, hence the 43rd of document 4 after the
  // leading word, at place 43.
  for (unsigned d = 0; d < 10; ++d) {
    std::vector<std::string> line = {"bordaa"};
    for (std::size_t i = d; i < words.size(); i += 10) line.push_back(words[i]);
    docs.push_back(doc(d, as_lines(line)));
  }
  ASSERT_EQ(write(docs), 0) << error_;
  DecodedIndex d = decode("words");

  std::vector<std::string> sorted = words;
  std::sort(sorted.begin(), sorted.end());
  ASSERT_EQ(d.keys(), sorted);
  ASSERT_GE(d.key_count, 3u);

  // Within a block a key shares what it has in common with the key before it.
  for (std::size_t i = 1; i < d.entries.size(); ++i) {
    const auto& e = d.entries[i];
    if (e.block != d.entries[i - 1].block) continue;
    // No bound on the earlier key is needed: indexing a string at its own length yields a null
    // character, which matches no letter and ends the loop.
    std::size_t common = 0;
    while (common < e.key.size() && e.key[common] == d.entries[i - 1].key[common]) ++common;
    // The count of shared bytes has four bits in the entry head, so longer common beginnings are
    // cut to 15.
    EXPECT_EQ(e.shared, std::min<std::size_t>(common, 15)) << e.key;
  }
  // Block keys are the blocks' first keys.
  for (unsigned b = 0; b < d.key_count; ++b) {
    auto first = std::find_if(d.entries.begin(), d.entries.end(),
                              [&](const auto& e) { return e.block == d.first_block + b; });
    ASSERT_NE(first, d.entries.end());
    std::string expected = first->key.substr(0, d.key_width);
    // A first key shorter than the table's width is filled up with null bytes.
    expected.resize(d.key_width, '\0');
    EXPECT_EQ(d.block_keys[b], expected);
  }
  // A letter's block holds the first key that does not sort before the letter.
  for (std::size_t c = 0; c < d.letter_blocks.size(); ++c) {
    const char letter = static_cast<char>('a' + c);
    // Letters without keys of their own point ahead: "c" leads to the block of the first "m" key.
    // Past the last key, as for "x", the last block stands in.
    auto it = std::find_if(d.entries.begin(), d.entries.end(), [&](const auto& e) { return e.key[0] >= letter; });
    EXPECT_EQ(d.letter_blocks[c], it == d.entries.end() ? d.last_block : it->block) << letter;
  }
  EXPECT_EQ(d.postings["bordaa"].size(), 10u);
  EXPECT_EQ(d.postings["morday"], (std::vector<Posting>{{4, {43}}}));  // word 424: document 4, place 43
  expect_search_finds_keys(d);
}

TEST_F(IndexWriterTest, SharedBytesStopAtFifteen) {
  ASSERT_EQ(write({doc(0, {"abcdefghijklmnopqrstaa abcdefghijklmnopqrstab"})}), 0) << error_;
  DecodedIndex d = decode("words");
  ASSERT_EQ(d.entries.size(), 2u);
  // The two words have 21 letters in common, but only 15 are shared; the other seven letters of
  // the second key are stored in full.
  EXPECT_EQ(d.entries[1].shared, 15u);
  EXPECT_EQ(d.entries[1].key, "abcdefghijklmnopqrstab");
}

TEST_F(IndexWriterTest, TwoNeighbouringBlocksHoldAtMost8000BytesOfKeys) {
  // Keys of 16 bytes that differ only in their last byte take 7 bytes each in a block, so
  // two full blocks would hold far more than 8000 bytes of keys.
  std::vector<std::string> words;
  const std::string alnum = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (char y : alnum)
    for (char z : alnum) words.push_back("keykeykeykeyke" + std::string{y, z});
  ASSERT_EQ(write({doc(0, as_lines(words))}), 0) << error_;
  DecodedIndex d = decode("words");
  ASSERT_EQ(d.entries.size(), words.size());
  ASSERT_GE(d.block_key_bytes.size(), 3u);
  // By size alone a block of 2048 bytes could take about 290 of these 7-byte entries, which is
  // over 4600 bytes of keys, or more than 9200 for two blocks. The limit applies to pairs because
  // the lookup holds two neighbouring blocks at once, so the writer has to close blocks before
  // they are full.
  for (std::size_t b = 0; b < d.block_entries.size(); ++b) {
    EXPECT_LE(d.block_entries[b], 400u);
    if (b + 1 < d.block_key_bytes.size()) {
      EXPECT_LE(d.block_key_bytes[b] + d.block_key_bytes[b + 1], 8000u) << b;
    }
  }
  expect_search_finds_keys(d);
}

TEST_F(IndexWriterTest, ManyBlocksNarrowTheBlockKeysButKeepEveryKeyReachable) {
  std::uint32_t state = 7;
  std::vector<std::string> words;
  for (int i = 0; i < 20000; ++i) words.push_back(random_key(state, 30));
  ASSERT_EQ(write({doc(0, as_lines(words))}), 0) << error_;
  DecodedIndex d = decode("words");
  // The table may take 6100 bytes, and 6100 / 30 is 203.
  EXPECT_GT(d.key_count, 203u);  // more blocks than a table of 30-byte keys could take
  EXPECT_LT(d.key_width, 30u);
  // Entries begin at the first whole block after the 60 header bytes and the table. A full table
  // would end at byte 6160, which makes block 4 the first one.
  EXPECT_EQ(d.first_block, (60 + d.key_count * d.key_width + 2047) / 2048);
  // Each key is looked up, but the beginnings of only every 97th, as 28 stems for each of 20000
  // keys would make over half a million lookups.
  expect_search_finds_keys(d, 97);
}

TEST_F(IndexWriterTest, OverFrequentWordsAreExcludedAndSourceExclusionsLeftOut) {
  std::vector<IndexDocument> docs;
  // 4096 documents is one more than the 12-bit count of an entry can express. "common" and the
  // title word "psalm" stand in all of them and are dropped, while "often", missing from document
  // 0, reaches exactly 4095 and stays.
  for (unsigned d = 0; d < 4096; ++d)
    docs.push_back(doc(d, {d == 0 ? "common skipped" : "common often"}, "", "", "Psalm"));
  ASSERT_EQ(write(docs, {"skipped"}), 0) << error_;
  // Lists what the writer dropped from any of the indexes; "skipped", which the caller excluded,
  // is not repeated here.
  EXPECT_EQ(excluded_, (std::vector<std::string>{"common", "psalm"}));

  DecodedIndex words = decode("words");
  EXPECT_EQ(words.keys(), std::vector<std::string>{"often"});
  EXPECT_EQ(words.find("often")->documents, 4095u);
  EXPECT_EQ(words.postings["often"].front(), (Posting{1, {1}}));  // "common" kept its place
  EXPECT_TRUE(decode("titles").keys().empty());
}

TEST_F(IndexWriterTest, AnAuthorOfManyDocumentsTakesSeveralEntries) {
  std::vector<IndexDocument> docs;
  // An author in too many documents is not dropped like a word but split over entries of at most
  // 4095 documents: 8192 is 4095 + 4095 + 2 for "anon", and 8191 is 4095 + 4095 + 1 for "zed, a".
  // Document 5 names Anon twice and so has two positions in one posting.
  for (unsigned d = 0; d < 8192; ++d) docs.push_back(doc(d, {}, d == 5 ? "Anon; Anon" : "Anon; Zed, A"));
  ASSERT_EQ(write(docs), 0) << error_;
  EXPECT_TRUE(excluded_.empty());
  DecodedIndex d = decode_index(dir_, "authors", true);
  ASSERT_EQ(d.keys(), (std::vector<std::string>{"anon", "anon", "anon", "zed, a", "zed, a", "zed, a"}));
  EXPECT_EQ(d.entries[0].documents, 4095u);
  EXPECT_EQ(d.entries[1].documents, 4095u);
  EXPECT_EQ(d.entries[2].documents, 2u);
  // A repeated key could share all four letters, but at least one has to be stored to carry the
  // end mark.
  EXPECT_EQ(d.entries[1].shared, 3u);
  const std::vector<Posting>& anon = d.postings["anon"];
  ASSERT_EQ(anon.size(), 8192u);
  for (unsigned i = 0; i < anon.size(); ++i) {
    ASSERT_EQ(anon[i].document, i);
    EXPECT_EQ(anon[i].positions, (i == 5 ? std::vector<unsigned>{0, 1} : std::vector<unsigned>{0}));
  }
  EXPECT_EQ(d.postings["zed, a"].size(), 8191u);
}

TEST_F(IndexWriterTest, IndexesWithoutKeysAreStillReadable) {
  ASSERT_EQ(write({doc(0, {"only body words"})}), 0) << error_;
  for (const char* kind : {"authors", "subjects", "titles"}) {
    // An index without keys still has its header and one block with no entries, so a reader finds
    // a valid block range; only the postings file is empty.
    DecodedIndex d = decode(kind);
    EXPECT_EQ(d.first_block, 1u) << kind;
    EXPECT_EQ(d.last_block, 1u) << kind;
    EXPECT_TRUE(d.entries.empty()) << kind;
    EXPECT_EQ(fs::file_size(dir_ / (std::string(kind) + ".mas")), 0u) << kind;
  }
}

TEST_F(IndexWriterTest, TheLastPositionIs65535) {
  // The filler takes places 0 to 65534, leaving 65535, the highest value of a 16-bit position, for
  // "last".
  std::vector<std::string> words(65535, "ab");
  words.push_back("last");
  ASSERT_EQ(write({doc(0, as_lines(words))}), 0) << error_;
  EXPECT_EQ(decode("words").postings["last"], (std::vector<Posting>{{0, {65535}}}));
}

TEST_F(IndexWriterTest, OutputDoesNotDependOnTheOrderOfTheDocuments) {
  // `write_indexes` accepts the documents in any order, whereas `IndexWriter::add` insists on
  // ascending numbers. The numbers run 2, 0, 1 here and 1, 0, 2 after the reversal, so neither
  // pass is sorted beforehand.
  std::vector<IndexDocument> docs = {doc(2, {"gamma alpha"}, "Zed, A", "s", "t one"),
                                     doc(0, {"alpha beta"}, "Alpha, B", "subject", "title"),
                                     doc(1, {"beta gamma alpha"}, "Zed, A")};
  ASSERT_EQ(write(docs), 0) << error_;
  std::map<std::string, std::vector<std::uint8_t>> first;
  for (const char* kind : KINDS)
    for (const char* ext : {".idx", ".mas"}) first[std::string(kind) + ext] = read_bytes(dir_ / (std::string(kind) + ext));
  std::reverse(docs.begin(), docs.end());
  ASSERT_EQ(write(docs), 0) << error_;
  for (const auto& [file, bytes] : first) EXPECT_EQ(read_bytes(dir_ / file), bytes) << file;
  EXPECT_EQ(decode("words").postings["alpha"],
            (std::vector<Posting>{{0, {0}}, {1, {2}}, {2, {1}}}));
}

TEST_F(IndexWriterTest, BrokenLimitsAreRefusedWithAMessageAndNothingWritten) {
  struct Case {
    const char* what;
    std::vector<IndexDocument> docs;
    std::vector<std::string> message_parts;
  };
  std::vector<Case> cases;
  {
    std::vector<IndexDocument> docs;
    // The loop includes 20000 and so makes 20001 documents. The last number is out of range as
    // well, yet the message expected is the one about the count.
    for (unsigned d = 0; d <= 20000; ++d) docs.push_back(doc(d, {}));
    cases.push_back({"too many documents", docs, {"too many documents: 20001"}});
  }
  cases.push_back({"number too high", {doc(0, {}), doc(20000, {})}, {"D20000.TXT", "not below 20000"}});
  {
    IndexDocument twin = doc(7, {});
    // With a name of its own for the second document, the message can be checked for naming both.
    twin.name = "TWIN.TXT";
    cases.push_back({"number twice", {doc(7, {}), twin}, {"D7.TXT", "TWIN.TXT", "both have number 7"}});
  }
  cases.push_back({"long body word",
                   {doc(3, {"fine", "a " + std::string(31, 'w')})},
                   {"D3.TXT", "body word", std::string(31, 'w'), "longer than 30"}});
  cases.push_back({"long title word",
                   {doc(4, {}, "", "", std::string(31, 't'))},
                   {"D4.TXT", "title word", "longer than 30"}});
  // The name is 16 + 2 + 16 = 34 characters long, and the message quotes it in its lower-case
  // form.
  cases.push_back({"long author",
                   {doc(5, {}, "Abcdefghijklmnop, Qrstuvwxyzabcdef")},
                   {"D5.TXT", "author \"abcdefghijklmnop, qrstuvwxyzabcdef\"", "longer than 30"}});
  cases.push_back({"author above 127", {doc(6, {}, "M\xfcller, Hans")}, {"D6.TXT", "above 127"}});
  // 65536 words are the most a body may hold, as positions end at 65535; this is one word more.
  cases.push_back({"too many body words",
                   {doc(8, as_lines(std::vector<std::string>(65537, "ab")))},
                   {"D8.TXT", "body holds more than 65536 words"}});
  {
    // Keys that all begin alike, in so many blocks that the table keys cannot tell them apart.
    std::uint32_t state = 11;
    std::vector<std::string> words;
    // With at most 15 of 30 letters shared, an entry takes at least 21 bytes, so a block holds no
    // more than 97 and the keys need over 600 blocks. That leaves 9 bytes for each key in the
    // table, fewer than the ten letters they all begin with.
    for (int i = 0; i < 60000; ++i) words.push_back("qqqqqqqqqq" + random_key(state, 20));
    cases.push_back({"block-key table", {doc(9, as_lines(words))}, {"words index", "block-key table of 6100 bytes"}});
  }
  for (const Case& c : cases) {
    // Clearing the folder before each case means that a words.idx found afterwards can only come
    // from that case.
    fs::remove_all(dir_);
    EXPECT_EQ(write(c.docs), -1) << c.what;
    for (const std::string& part : c.message_parts)
      EXPECT_NE(error_.find(part), std::string::npos) << c.what << ": " << error_;
    EXPECT_FALSE(fs::exists(dir_ / "words.idx")) << c.what;
  }
}

TEST_F(IndexWriterTest, ALongWordTheSourceExcludesIsNoError) {
  std::string long_word(31, 'z');
  // Exclusion by the source comes before the length check, so a word of 31 letters that would
  // otherwise be refused is simply left out.
  ASSERT_EQ(write({doc(0, {long_word + " short"})}, {long_word}), 0) << error_;
  EXPECT_EQ(decode("words").keys(), std::vector<std::string>{"short"});
}

// The bytes of every file below a folder, by path.
std::map<std::string, std::vector<std::uint8_t>> files_below(const fs::path& dir) {
  // Paths are kept relative to the folder, so the results of separate runs can be compared by
  // name.
  std::map<std::string, std::vector<std::uint8_t>> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out[fs::relative(e.path(), dir).generic_string()] = qfmkdisc_test::read_bytes(e.path());
  return out;
}

// Runs spilled every document or two, or every few hundred, give the files a run of everything in
// memory gives: keys spread over runs, over-frequent words, an author split over entries.
TEST_F(IndexWriterTest, SpilledRunsWriteTheSameIndexes) {
  std::vector<IndexDocument> docs;
  std::uint32_t state = 11;
  // 4300 documents exceed the 4095 an entry can count, so "common", "part" and "title" are dropped
  // and "anon" needs a second entry for the remaining 205. "daily", in six documents out of seven,
  // stays below the limit.
  for (unsigned d = 0; d < 4300; ++d) {
    std::vector<std::string> words{"common", random_key(state, 3), d % 7 == 0 ? "weekly" : "daily"};
    for (int i = 0; i < static_cast<int>(d % 5); ++i) words.push_back(random_key(state, 2 + d % 4));
    docs.push_back(doc(d, as_lines(words), d % 3 ? "Anon; Zed, A" : "Anon", "Part " + std::to_string(d % 9),
                       "Title " + random_key(state, 2)));
  }
  ASSERT_EQ(write(docs, {"skipped"}), 0) << error_;
  const std::map<std::string, std::vector<std::uint8_t>> whole = files_below(dir_);
  const std::vector<std::string> whole_excluded = excluded_;
  ASSERT_EQ(whole_excluded, (std::vector<std::string>{"common", "part", "title"}));
  // The runs go to a folder of their own in TMPDIR, which is gone once the indexes are written.
  const fs::path tmp = dir_.parent_path() / (dir_.filename().string() + ".tmp");
  fs::remove_all(tmp);
  fs::create_directories(tmp);
  const char* const old_tmpdir = std::getenv("TMPDIR");
  // The value is copied because a later `setenv` may invalidate the pointer from `getenv`. The
  // pointer itself is then used only to tell an unset variable from an empty one when the
  // environment is put back.
  const std::string kept_tmpdir = old_tmpdir ? old_tmpdir : "";
  setenv("TMPDIR", tmp.c_str(), 1);
  for (const std::size_t run : {std::size_t{29}, std::size_t{997}, std::size_t{20000}}) {
    fs::remove_all(dir_);
    ASSERT_EQ(qfmkdisc::write_indexes(dir_, docs, {"skipped"}, excluded_, error_, run), 0) << error_;
    EXPECT_TRUE(fs::is_empty(tmp)) << run;
    EXPECT_EQ(excluded_, whole_excluded) << run;
    const std::map<std::string, std::vector<std::uint8_t>> spilled = files_below(dir_);
    // Equal counts rule out surplus files, and `at` throws if an expected one is missing, so the
    // two folders must hold the same names with the same bytes.
    ASSERT_EQ(spilled.size(), whole.size()) << run;
    for (const auto& [name, bytes] : whole) EXPECT_TRUE(spilled.at(name) == bytes) << name << ", runs of " << run;
  }
  if (old_tmpdir) setenv("TMPDIR", kept_tmpdir.c_str(), 1);
  else unsetenv("TMPDIR");
  fs::remove_all(tmp);
}

// Documents come to the writer in number order; one out of order is refused by name.
TEST_F(IndexWriterTest, TheWriterTakesDocumentsInNumberOrder) {
  qfmkdisc::IndexWriter writer({});
  std::string error;
  ASSERT_TRUE(writer.add(doc(3, {"three"}), error)) << error;
  // A repeated number and a lower one get different messages. The refused document leaves the last
  // accepted number at 3, which the second message shows.
  EXPECT_FALSE(writer.add(doc(3, {"again"}), error));
  EXPECT_EQ(error, "documents D3.TXT and D3.TXT both have number 3");
  EXPECT_FALSE(writer.add(doc(2, {"two"}), error));
  EXPECT_EQ(error, "document D2.TXT (number 2): comes after document number 3");
}

}  // namespace
