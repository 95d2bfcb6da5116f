// What a search reads from the index files: the first lookup after opening, the postings of a
// long list walked twice, and a phrase whose common word need not be walked to its end. The
// reads are counted through a DOS whose reads are counted, file by file.
#include <gtest/gtest.h>

#include <map>

#include "platform/folder_dos.h"
#include "platform/video.h"
#include "search/evaluate.h"
#include "search/index_files.h"
#include "search/run_query.h"
#include "tests/search/index_fixture.h"

namespace qf::test {
namespace {

struct ScreenNobodySees {
  platform::TextVideo video;
};
class CountingDos : private ScreenNobodySees, public platform::FolderDos {
 public:
  CountingDos() : FolderDos(video) {}
  std::map<int, int> reads;         // by handle
  std::map<int, long> bytes_asked;  // by handle
  long read(int handle, void* buffer, long count) override {
    ++reads[handle];
    bytes_asked[handle] += count;
    return FolderDos::read(handle, buffer, count);
  }
  long read_at(int handle, std::uint64_t offset, void* buffer, long count) override {
    ++reads[handle];
    read_spans[handle].push_back({offset, static_cast<std::uint64_t>(count)});
    bytes_asked[handle] += count;
    return FolderDos::read_at(handle, offset, buffer, count);
  }
  struct Span {
    std::uint64_t offset, count;
  };
  std::map<int, int> hints;  // by handle: the reads asked for ahead
  std::map<int, std::vector<Span>> hinted, read_spans;  // by handle
  void will_need(int handle, std::uint64_t offset, std::uint64_t count) override {
    ++hints[handle];
    hinted[handle].push_back({offset, count});
    FolderDos::will_need(handle, offset, count);
  }
  void write_stdout(std::string_view) override {}
};

struct IndexReads : ::testing::Test {
  ProgramFixture f;
  CountingDos dos;
  IndexState ix;
  QueryWork work;
  ExcludedWords excluded;
  DocSet line;
  void open(const IndexBytes& bytes) {
    write_index(f, bytes);
    dos.map_drive('C', f.home.path(), true);
    dos.select_drive('C');
    reset_index(ix);
    ASSERT_EQ(open_index(ix, dos, "\\DB\\words.mas", "\\DB\\words.idx"), 0);
    dos.reads.clear();
    dos.bytes_asked.clear();
    dos.hints.clear();
    dos.hinted.clear();
    dos.read_spans.clear();
  }
  int dictionary_reads() { return dos.reads[ix.dictionary]; }
  int postings_reads() { return dos.reads[ix.postings_pages.handle()]; }
  int postings_hints() { return dos.hints[ix.postings_pages.handle()]; }
  std::string eval(std::string_view text) {
    return evaluate_line(ix, parse_query_line(IndexKind::words, text), 0, excluded, work, line).describe();
  }
};

// A word in every one of `documents` documents, `per_document` times each: a long list.
FixtureKey common(const std::string& key, int documents, int per_document, int offset = 0) {
  std::vector<FixturePosting> postings;
  for (int d = 0; d < documents; ++d) {
    std::vector<int> positions;
    for (int i = 0; i < per_document; ++i) positions.push_back(2 * i + offset);
    postings.push_back({d, positions});
  }
  return fk(key, postings);
}

TEST_F(IndexReads, TheFirstLookupReadsTheHeaderOnceAndOneBlock) {
  FixtureBlocks blocks;
  for (int b = 0; b < 20; ++b) {
    blocks.emplace_back();
    for (int k = 0; k < 30; ++k) {
      char key[16];
      std::snprintf(key, sizeof key, "%c%c%02d", 'a' + b, 'a' + k % 26, k);
      blocks.back().push_back(fk(key));
    }
  }
  open(make_index(blocks, 3));
  // Opening read the header, the letter table and the block-key table: one read.
  reset_index(ix);
  dos.reads.clear();
  ASSERT_EQ(open_index(ix, dos, "\\DB\\words.mas", "\\DB\\words.idx"), 0);
  EXPECT_EQ(dictionary_reads(), 1);
  EXPECT_EQ(locate_key(ix, "mc02"), 0);
  EXPECT_EQ(dictionary_reads(), 2);
  std::string key;
  int documents = 0;
  std::uint32_t offset = 0;
  read_entry(ix, key, documents, offset);
  EXPECT_EQ(key, "mc02");
}

TEST_F(IndexReads, ALongListIsReadInFewReadsAndOnceOnly) {
  // 2000 documents of 20 positions: 88 KB of postings, 22 pages.
  open(make_index({{common("the", 2000, 20)}}));
  EXPECT_EQ(eval("the"), "2000");
  const int first = postings_reads();
  EXPECT_GT(first, 0);
  EXPECT_LE(first, 22 / PostingsPages::READ_AHEAD + 2);
  EXPECT_EQ(eval("the"), "2000");
  EXPECT_EQ(postings_reads(), first);
}

TEST_F(IndexReads, AListIsReadInOneReadAsFarAsTheNextKeysList) {
  // "mid" takes 300 x 44 bytes, four pages; "the", after it, 22 pages more.
  open(make_index({{common("mid", 300, 20), common("the", 2000, 20)}}));
  EXPECT_EQ(eval("mid"), "300");
  EXPECT_EQ(postings_reads(), 1);
  EXPECT_EQ(dos.bytes_asked[ix.postings_pages.handle()], 4 * static_cast<long>(PostingsPages::PAGE_BYTES));
  // A list whose end the window does not give is read on as a walk of unknown end.
  EXPECT_EQ(eval("the"), "2000");
  EXPECT_LE(postings_reads(), 1 + 22 / PostingsPages::READ_AHEAD + 2);
  EXPECT_EQ(eval("mid the"), "0");
}

TEST_F(IndexReads, APhraseWalksItsCommonWordNoFurtherThanItsRareWord) {
  // "rare" stands in documents 3 and 5 only, before "the" in 5; "the" is in all 3000.
  FixtureKey rare = fk("rare", {{3, {40}}, {5, {10, 30}}});
  open(make_index({{rare, common("the", 3000, 20, 1)}}));
  EXPECT_EQ(eval("rare the"), "1");
  // The list of "the" is 130 KB; the walk reads the pages of its first few documents.
  EXPECT_LE(postings_reads(), 3);
  EXPECT_EQ(eval("the rare"), "2");
  EXPECT_EQ(eval("rare [1] the"), "2");
}

TEST_F(IndexReads, APhraseOfThreeReadsTheIndexInAFewCalls) {
  // Each word is the last key of its block, so that where its list ends is told by the next
  // block; each list is 3000 documents of 5 positions, 42 KB, more than a read ahead takes.
  FixtureBlocks blocks = {{fk("aa"), common("brown", 3000, 5, 1)},
                          {fk("ca"), common("fox", 3000, 5, 2)},
                          {fk("pa"), common("quick", 3000, 5, 0)},
                          {fk("zz")}};
  write_index(f, make_index(blocks, 3));
  dos.map_drive('C', f.home.path(), true);
  dos.select_drive('C');
  reset_index(ix);
  dos.reads.clear();
  ASSERT_EQ(open_index(ix, dos, "\\DB\\words.mas", "\\DB\\words.idx"), 0);
  EXPECT_EQ(eval("quick brown fox"), "1000");  // the first 1000 of the 3000 that hold it
  int calls = 0;
  for (const auto& [handle, reads] : dos.reads) calls += reads;
  // The header, a read of two blocks for each word, and each word's list in one read.
  EXPECT_LE(calls, 8);
  EXPECT_LE(dictionary_reads(), 4);
  EXPECT_EQ(postings_reads(), 3);
  // Asked again, the phrase reads nothing.
  EXPECT_EQ(eval("quick brown fox"), "1000");
  int again = 0;
  for (const auto& [handle, reads] : dos.reads) again += reads;
  EXPECT_EQ(again, calls);
  EXPECT_EQ(eval("brown fox quick"), "0");
}

// A prefix's keys over three blocks, their lists one after another over 21 pages: where the
// window ends, a key's list has no known end, and the lists are still asked for once and read
// in one read (and the last one's rest, which the block after the window would tell).
TEST_F(IndexReads, AWildcardsListsAreAskedForAndReadAsOneStretch) {
  FixtureBlocks blocks;
  for (const char* prefix : {"pa", "pb", "pc"}) {
    blocks.emplace_back();
    for (int k = 0; k < 30; ++k) blocks.back().push_back(common(prefix + std::to_string(10 + k), 40, 10));
  }
  blocks.push_back({fk("zz")});
  open(make_index(blocks, 3));
  EXPECT_EQ(eval("p*"), "40");
  EXPECT_EQ(postings_hints(), 1);
  EXPECT_LE(postings_reads(), 2);
  const int reads = postings_reads();
  EXPECT_EQ(eval("pb1?"), "40");  // ten keys in the middle, in memory already
  EXPECT_EQ(postings_reads(), reads);
}

// A query's blocks and lists are asked for before any line is evaluated, each once however many
// of its words it holds: a word met again, in the line or in another, asks for nothing more.
TEST_F(IndexReads, AQueryAsksForEachBlockAndListOnce) {
  FixtureBlocks blocks = {{fk("aa"), common("brown", 300, 5, 1)},
                          {fk("ca"), common("fox", 300, 5, 2)},
                          {fk("pa"), common("quick", 300, 5, 0)},
                          {fk("zz")}};
  open(make_index(blocks, 3));
  SearchCriteria query;
  query.lines[0] = "quick brown quick";
  query.lines[1] = "fox brown";
  query.operators[0] = QueryOperator::OR;
  query.operators[1] = QueryOperator::OR;
  QueryOutcome out;
  run_query(ix, IndexKind::words, query, excluded, work, out);
  EXPECT_EQ(out.combined[1], 300);
  EXPECT_EQ(dos.hints[ix.dictionary], 3);  // the three words' blocks
  EXPECT_EQ(postings_hints(), 3);          // and their lists
}

// A wildcard's keys run on over the blocks that the block-key table shows may hold them: those
// blocks (and the one after, which tells where the last list ends, read with its own next) are
// asked for in one hint
// before the scan reads any, so that on a drive the scan waits once, and every block the scan
// reads lies inside what was asked for.
TEST_F(IndexReads, AWildcardsBlocksAreAskedForTogetherBeforeTheScan) {
  FixtureBlocks blocks;
  for (const char* prefix : {"pa", "pb", "pc"}) {
    blocks.emplace_back();
    for (int k = 0; k < 30; ++k) blocks.back().push_back(fk(prefix + std::to_string(10 + k), {{k, {1}}}));
  }
  blocks.push_back({fk("zz")});
  const IndexBytes bytes = make_index(blocks, 3);
  struct Case {
    const char* query;
    int found;
    int blocks_asked;
  };
  // Blocks 1 to 4 hold pa.., pb.., pc.. and zz; the table's keys are 3 bytes wide.
  for (const Case& c : {Case{"p*", 30, 4}, Case{"pb*", 30, 4}, Case{"pb1?", 10, 4}, Case{"pc3* OR zz", 10, 2}}) {
    SCOPED_TRACE(c.query);
    open(bytes);
    SearchCriteria query;
    const std::string_view text = c.query;
    const std::size_t or_at = text.find(" OR ");
    query.lines[0] = std::string(text.substr(0, or_at));
    query.operators[0] = QueryOperator::OR;
    if (or_at != std::string_view::npos) {
      query.lines[1] = std::string(text.substr(or_at + 4));
      query.operators[1] = QueryOperator::OR;
    }
    QueryOutcome out;
    run_query(ix, IndexKind::words, query, excluded, work, out);
    EXPECT_EQ(out.combined[0], c.found);
    const std::vector<CountingDos::Span>& asked = dos.hinted[ix.dictionary];
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0].count, static_cast<std::uint64_t>(c.blocks_asked) * DICTIONARY_BLOCK_SIZE);
    for (const CountingDos::Span& r : dos.read_spans[ix.dictionary]) {
      const bool inside = std::any_of(asked.begin(), asked.end(), [&](const CountingDos::Span& a) {
        return r.offset >= a.offset && r.offset + r.count <= a.offset + a.count;
      });
      EXPECT_TRUE(inside) << "a read at " << r.offset << " of " << r.count << " bytes, not asked for";
    }
  }
}

}  // namespace
}  // namespace qf::test
