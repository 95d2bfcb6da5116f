// The dictionary window, key lookup and cursor on hand-made index files.
#include <gtest/gtest.h>

#include <cstdio>

#include "search/index_files.h"
#include "tests/search/index_fixture.h"

namespace qf::test {
namespace {

// n keys "<prefix>NNN", one document each (the key's number).
std::vector<FixtureKey> numbered(const std::string& prefix, int from, int n) {
  std::vector<FixtureKey> keys;
  for (int i = from; i < from + n; ++i) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s%03d", prefix.c_str(), i);
    keys.push_back(fk(buf, {{i, {i}}}));
  }
  return keys;
}

struct IndexFilesTest : ::testing::Test {
  ProgramFixture f;
  IndexState& ix() { return f.p().search.index; }
  void open(const IndexBytes& bytes) {
    write_index(f, bytes);
    reset_index(ix());
    ASSERT_EQ(open_index(ix(), f.machine.dos, "\\DB\\words.mas", "\\DB\\words.idx"), 0);
  }
  std::string cursor_key() {
    std::string key;
    int documents = 0;
    std::uint32_t offset = 0;
    if (read_entry(ix(), key, documents, offset) != 1) return "<none>";
    return key;
  }
};

// Six blocks: digits first (so that keys beginning with a digit fill several blocks), then
// letters, with blocks whose leading keys share their first bytes.
FixtureBlocks six_blocks() {
  return {numbered("1", 0, 40), numbered("2", 0, 40), numbered("3", 0, 40),
          numbered("4", 0, 40), numbered("ca", 0, 40), numbered("cat", 0, 40)};
}

TEST_F(IndexFilesTest, EveryKeyIsFoundInEitherDirection) {
  const FixtureBlocks blocks = six_blocks();
  open(make_index(blocks, 2));
  std::vector<std::string> all;
  for (const auto& b : blocks)
    for (const auto& k : b) all.push_back(k.key);
  // Forward, then backward, so that the window has to move both ways between lookups.
  for (const std::string& key : all) {
    ASSERT_EQ(locate_key(ix(), key), 0) << key;
    EXPECT_EQ(cursor_key(), key);
  }
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    ASSERT_EQ(locate_key(ix(), *it), 0) << *it;
    EXPECT_EQ(cursor_key(), *it);
  }
}

// Keys of every length from 1 to 30, sharing from none to the most a key may share (15) of
// the key before, and a key written longer than any key may be, which reads cut at 30.
TEST_F(IndexFilesTest, KeysOfEveryLengthAndShareReadWhole) {
  const std::string s = "abcdefghijklmnopqrstuvwxyzabcd";
  std::vector<std::string> keys;
  for (std::size_t n = 1; n <= s.size(); ++n) keys.push_back(s.substr(0, n));
  for (const char* k : {"abcdefghijklmnopqrstuvwxz", "abcdefghz", "abcdefgz", "abz", "b",
                        "bcdefghijklmnopqrstuvwxyzabcde", "bcdefghijklmnopqrstuvwxyzabcdf", "bd"})
    keys.push_back(k);
  std::vector<FixtureKey> block;
  for (const std::string& k : keys) block.push_back(fk(k));
  block.push_back(fk(std::string(40, 'q')));
  block.push_back(fk("r"));
  open(make_index({block}));
  keys.push_back(std::string(30, 'q'));
  keys.push_back("r");
  ASSERT_EQ(locate_key(ix(), "a"), 0);
  for (const std::string& k : keys) {
    EXPECT_EQ(cursor_key(), k);
    step_to_next_key(ix());
  }
  for (const std::string& k : keys) {
    ASSERT_EQ(locate_key(ix(), k), 0) << k;
    EXPECT_EQ(cursor_key(), k);
  }
}

TEST_F(IndexFilesTest, LookupsLandOnTheFirstKeyNotBelowTheName) {
  open(make_index(six_blocks(), 2));
  struct Case {
    const char* name;
    int result;
    const char* key;
  } cases[] = {
      {"0", 0, "1000"},       // before every key: the first key
      {"1039a", 0, "2000"},   // between the last key of a block and the first of the next
      {"4", 0, "4000"},       // a prefix of a key
      {"ca039x", 0, "cat000"},
      {"zzz", 1, "cat039"},   // after every key: the last key
  };
  for (const Case& c : cases) {
    EXPECT_EQ(locate_key(ix(), c.name), c.result) << c.name;
    EXPECT_EQ(cursor_key(), c.key) << c.name;
  }
  EXPECT_EQ(locate_key(ix(), ""), -1);
  EXPECT_EQ(locate_key(ix(), std::string(31, 'a')), -1);
  EXPECT_EQ(estimate_block(ix(), std::string(31, 'a')), -1);
  EXPECT_EQ(find_key(ix(), ""), -1);
}

TEST_F(IndexFilesTest, EstimateUsesTheBlockKeysForEveryName) {
  open(make_index(six_blocks(), 2));
  EXPECT_EQ(estimate_block(ix(), "c"), 5);     // one letter: the letter's block
  EXPECT_EQ(estimate_block(ix(), "4010"), 3);  // a digit: the block before the first not below
  EXPECT_EQ(estimate_block(ix(), "4000"), 3);  // equal to a block's first key: the block before
  EXPECT_EQ(estimate_block(ix(), "1"), 1);
  // A name equal to the first key of a block is found over the two-block window.
  ASSERT_EQ(load_block(ix(), 3), 0);
  EXPECT_EQ(find_key(ix(), "4000"), 1);
  ASSERT_EQ(load_block(ix(), 4), 0);
  EXPECT_EQ(find_key(ix(), "4000"), 0);
  EXPECT_EQ(cursor_key(), "4000");
}

TEST_F(IndexFilesTest, HeaderBlocksAreNeverReadAsKeys) {
  // The header runs on into block 1: first_block is 2.
  open(make_index({numbered("m", 0, 10), numbered("n", 0, 10)}, 1, 2));
  EXPECT_EQ(load_block(ix(), 1), -1);
  EXPECT_EQ(load_block(ix(), 0), -1);
  EXPECT_EQ(load_block(ix(), 4), -1);
  EXPECT_EQ(locate_key(ix(), "a"), 0);  // sorts before the first key
  EXPECT_EQ(cursor_key(), "m000");
  EXPECT_EQ(ix().window.block_a, 2);
}

TEST_F(IndexFilesTest, WindowMovesKeepTheCursorOnItsKey) {
  open(make_index({numbered("a", 0, 30), numbered("b", 0, 30), numbered("c", 0, 30), numbered("d", 0, 30)}, 1));
  ASSERT_EQ(load_block(ix(), 2), 0);
  ASSERT_EQ(find_key(ix(), "b005"), 0);
  ASSERT_EQ(load_block(ix(), 1), 0);  // prepend: the cursor's index grows by the new block's keys
  EXPECT_EQ(ix().window.cursor_entry, 35);
  EXPECT_EQ(cursor_key(), "b005");
  ASSERT_EQ(load_block(ix(), 3), 0);  // slide: block 1 leaves the window
  EXPECT_EQ(ix().window.block_a, 2);
  EXPECT_EQ(ix().window.block_b, 3);
  EXPECT_EQ(ix().window.cursor_entry, 5);
  EXPECT_EQ(cursor_key(), "b005");
  EXPECT_EQ(window_key(ix(), 30), "c000");
}

TEST_F(IndexFilesTest, CursorWalksAcrossBlocksAndStopsAtTheEnds) {
  open(make_index({numbered("a", 0, 30), numbered("b", 0, 30), numbered("c", 0, 30)}, 1));
  ASSERT_EQ(locate_key(ix(), "a000"), 0);
  EXPECT_EQ(move_cursor(ix(), -16, true), -1);
  EXPECT_EQ(cursor_key(), "a000");
  for (int i = 0; i < 45; ++i) move_cursor(ix(), 1, false);
  EXPECT_EQ(cursor_key(), "b015");
  for (int i = 0; i < 60; ++i) move_cursor(ix(), 1, false);
  EXPECT_EQ(cursor_key(), "c029");
  for (int i = 0; i < 45; ++i) move_cursor(ix(), -1, false);
  EXPECT_EQ(cursor_key(), "b014");
  EXPECT_EQ(move_cursor(ix(), -100, false), -1);
  EXPECT_EQ(cursor_key(), "a000");
}

TEST_F(IndexFilesTest, StepsToTheNextKeyWalkEveryKeyOnceAcrossTheBlocks) {
  open(make_index({numbered("a", 0, 30), numbered("b", 0, 30), numbered("c", 0, 30), numbered("d", 0, 30)}, 1));
  ASSERT_EQ(locate_key(ix(), "a000"), 0);
  std::vector<std::string> walked{cursor_key()};
  while (step_to_next_key(ix())) walked.push_back(cursor_key());
  std::vector<std::string> all;
  for (const char* prefix : {"a", "b", "c", "d"})
    for (const FixtureKey& k : numbered(prefix, 0, 30)) all.push_back(k.key);
  EXPECT_EQ(walked, all);
  EXPECT_EQ(cursor_key(), "d029");  // the last key stays under the cursor
  EXPECT_FALSE(step_to_next_key(ix()));

  // Within the window only: it stops on the window's last key without reading a block.
  ASSERT_EQ(locate_key(ix(), "b028"), 0);
  const int last = ix().window.entries() - 1;
  while (step_within_window(ix())) {
  }
  EXPECT_EQ(ix().window.cursor_entry, last);
  EXPECT_EQ(cursor_key(), window_key(ix(), last));
}

TEST_F(IndexFilesTest, PostingsBecomeDocumentSets) {
  open(make_index({{fk("dog", {{3, {1, 2}}, {19999, {7}}}), fk("dogs", {}), fk("fish", {{0, {0}}})}}));
  ASSERT_EQ(locate_key(ix(), "dog"), 0);
  std::string key;
  int documents = 0;
  std::uint32_t offset = 0;
  ASSERT_EQ(read_entry(ix(), key, documents, offset), 1);
  DocSet set;
  set.add(5);
  postings_to_docset(ix(), offset, documents, set);
  EXPECT_EQ(set.count(), 2);
  EXPECT_TRUE(set.has(3));
  EXPECT_TRUE(set.has(19999));
  ASSERT_EQ(locate_key(ix(), "dogs"), 0);
  ASSERT_EQ(read_entry(ix(), key, documents, offset), 1);
  EXPECT_EQ(documents, 0);
  postings_to_docset(ix(), offset, documents, set);
  EXPECT_EQ(set.count(), 0);
}

TEST_F(IndexFilesTest, DamagedFilesGiveDamagedKeysNotCrashes) {
  IndexBytes bytes = make_index({numbered("a", 0, 30), numbered("b", 0, 30)}, 1);
  // A block-key table that claims to be larger than any index may hold, a block full of
  // suffixes without end marks, and a header that names blocks beyond the file.
  put16(bytes.dictionary, 2, 40);
  put16(bytes.dictionary, 56, 9000);
  for (std::size_t i = 2048 * 2; i < 2048 * 3; ++i) bytes.dictionary[i] = 0x12;
  open(bytes);
  EXPECT_EQ(ix().header.key_count * ix().header.key_width <= BLOCK_KEY_TABLE_LIMIT, true);
  for (int b = 1; b <= 41; ++b) load_block(ix(), b);
  locate_key(ix(), "b010");
  for (int i = 0; i < 400; ++i) move_cursor(ix(), 1, true);
  for (int i = 0; i < 400; ++i) move_cursor(ix(), -3, true);
  SUCCEED();
}

TEST_F(IndexFilesTest, MissingFilesAreReported) {
  f.home.write("DB/words.idx", std::string(4096, '\0'));
  EXPECT_EQ(open_index(ix(), f.machine.dos, "\\DB\\words.mas", "\\DB\\words.idx"), -1);
  f.home.write("DB/authors.mas", "");
  EXPECT_EQ(open_index(ix(), f.machine.dos, "\\DB\\authors.mas", "\\DB\\authors.idx"), -1);
}

}  // namespace
}  // namespace qf::test
