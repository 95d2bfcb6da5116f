// Query lines evaluated against a hand-made index: words, phrases, proximity, wildcards,
// authors, and the lines combined from the top.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "catalogue/catalogue_state.h"
#include "search/evaluate.h"
#include "search/index_files.h"
#include "search/run_query.h"
#include "tests/search/index_fixture.h"

namespace qf::test {
namespace {

// The engine alone: an index, the query's working state and the line's set; the fixture's
// disc only holds the index files.
struct EvaluateTest : ::testing::Test {
  ProgramFixture f;
  IndexState ix;
  QueryWork work;
  ExcludedWords excluded;
  DocSet line_result;
  void open(const std::string& stem, const FixtureBlocks& blocks) {
    write_index(f, make_index(blocks), stem);
    reset_index(ix);
    ASSERT_EQ(open_index(ix, f.machine.dos, "\\DB\\" + stem + ".mas", "\\DB\\" + stem + ".idx"), 0);
  }
  // The line's result as text: "4", "not found 2", ...
  std::string eval(IndexKind kind, int line, std::string_view text, const std::function<void()>& before_phrase = {}) {
    return evaluate_line(ix, parse_query_line(kind, text), line, excluded, work, line_result, before_phrase).describe();
  }
  std::string eval(std::string_view text) { return eval(IndexKind::words, 0, text); }
  std::string docs(const DocSet& set) {
    std::string out;
    for (int d = 0; d < MAX_DOCUMENTS; ++d)
      if (set.has(d)) {
        if (!out.empty()) out.push_back(' ');
        out.append(std::to_string(d));
      }
    return out;
  }
};

TEST_F(EvaluateTest, WordsPhrasesAndProximity) {
  open("words", in_blocks(word_keys()));
  struct Case {
    const char* line;
    const char* result;
    const char* documents;  // nullptr: not checked
  } cases[] = {
      {"cat", "4", "1 2 3 4"},
      {"cat sat", "1", "1"},            // consecutive, in order
      {"cat x sat", "2", "2 3"},        // a place holder: two positions apart
      {"cat [2] sat", "4", "1 2 3 4"},  // near enough in either order
      {"cat [1] sat", "1", "1"},
      {"[1] cat sat", "1", "1"},        // a bracket anywhere makes a proximity line
      {"cat [0] sat", "0", ""},
      {"sat [2] cat", "4", "1 2 3 4"},
      {"the the", "1", "5"},            // a word written twice
      {"alpha beta", "10", "10 12 14 16 18 20 22 24 26 28"},
      {"big deal", "1000", nullptr},    // more than 1000 documents hold the phrase
      {"c?t", "5", "1 2 3 4 7"},
      {"wa*", "99", nullptr},
      {"dog", "not found 1", nullptr},
      {"cat dog", "not found 2", nullptr},
      {"cat --", "not found 2", nullptr},
      {"cat x dog", "not found 3", nullptr},
      {"cat sat*", "wildcard phrase", nullptr},
      {"cat x sat the", "0", nullptr},
  };
  for (const Case& c : cases) {
    const std::string r = eval(c.line);
    EXPECT_EQ(r, c.result) << c.line;
    if (c.documents && r == c.result) {
      EXPECT_EQ(docs(line_result), c.documents) << c.line;
    }
  }
}

TEST_F(EvaluateTest, ExcludedWordsAreRefusedByPosition) {
  open("words", in_blocks(word_keys()));
  const std::string list = std::string("sat") + '\0' + "x" + '\0' + '\0';
  excluded.assign(list);
  EXPECT_EQ(eval("cat sat"), "excluded 2");
  EXPECT_EQ(eval("cat x"), "4");  // a trailing place holder is dropped first
  EXPECT_EQ(eval("cat x the"), "excluded 2");
  EXPECT_EQ(eval("sats"), "not found 1");  // only the exact word
}

TEST_F(EvaluateTest, PhraseCheckReportsMemoryItCannotHave) {
  open("words", in_blocks(word_keys()));
  work.phrase.memory_limit = 2;
  int announced = 0;  // the screen is told before the phrase check, the slow step, begins
  const auto announce = [&] { ++announced; };
  EXPECT_EQ(eval(IndexKind::words, 3, "cat sat", announce), "no memory");
  EXPECT_EQ(line_result.count(), 0);
  EXPECT_EQ(announced, 1);
  EXPECT_EQ(eval(IndexKind::words, 3, "cat [2] sat", announce), "4");  // proximity: no phrase check
  EXPECT_EQ(eval(IndexKind::words, 3, "cat", announce), "4");
  EXPECT_EQ(eval(IndexKind::words, 3, "cat dog", announce), "not found 2");
  EXPECT_EQ(announced, 1);
}

// Six long lists over twelve pages, read through a cache of eight: the pages of one
// document's postings push each other out while its positions are looked at, and a posting may
// run over a page's end. The phrase is found where it stands, and only there.
TEST_F(EvaluateTest, APhraseOverMorePagesThanTheCacheHoldsIsFoundWhereItStands) {
  std::map<std::string, std::vector<FixturePosting>> keys;
  const char* const words[] = {"aa", "bb", "cc", "dd", "ee", "ff"};
  for (int k = 0; k < 6; ++k)
    for (int d = 0; d < 40; ++d) {
      // In every third document the words stand in order; elsewhere the last is a step late.
      const int place = k == 5 && d % 3 != 0 ? 6 : k;
      FixturePosting posting{d, {}};
      for (int j = 0; j < 100; ++j) posting.positions.push_back(j * 8 + place);
      keys[words[k]].push_back(posting);
    }
  std::string expected;
  for (int d = 0; d < 40; d += 3) expected += (expected.empty() ? "" : " ") + std::to_string(d);
  for (const int pages : {8, 256}) {
    ix.postings_pages = PostingsPages(pages);
    open("words", in_blocks(keys));
    EXPECT_EQ(eval("aa bb cc dd ee ff"), "14") << pages;
    EXPECT_EQ(docs(line_result), expected) << pages;
    EXPECT_EQ(eval("bb x dd"), "40") << pages;
    EXPECT_EQ(eval("ee ff"), "14") << pages;
    EXPECT_EQ(eval("ff [1] aa"), "0") << pages;  // a is 6 or 7 before f, 1 or 2 after it
    EXPECT_EQ(eval("ff [2] aa"), "26") << pages;
  }
}

// A damaged dictionary may give a key any postings offset, the last few of the 32-bit range
// as well: a word, a phrase or a proximity line over it reads zeros (no documents that the
// file does not hold), never memory past the postings buffer, and the next lines are right.
TEST_F(EvaluateTest, PostingsOffsetsNearTheTopOfTheRangeReadNothing) {
  for (const std::uint32_t bad : {0xFFFFFFFEu, 0xFFFFFFFFu, 0xFFFFFFFDu, 0xFFFFFF00u, 0x80000000u}) {
    IndexBytes bytes = make_index({{fk("cat", {{1, {0}}, {2, {5}}}), fk("sat", {{1, {1}}, {2, {7}}})}});
    // "cat" is the first entry of block 1: head, then its offset.
    put16(bytes.dictionary, 2048 + 2, bad & 0xFFFF);
    put16(bytes.dictionary, 2048 + 4, bad >> 16);
    write_index(f, bytes);
    reset_index(ix);
    ASSERT_EQ(open_index(ix, f.machine.dos, "\\DB\\words.mas", "\\DB\\words.idx"), 0);
    const std::string hint = "offset " + std::to_string(bad);
    EXPECT_EQ(eval("sat"), "2") << hint;  // the buffer now holds the start of the file
    for (const char* line : {"cat", "cat sat", "sat cat", "cat [3] sat"}) {
      eval(line);  // "cat"'s own postings cannot be read: none of its documents is found
      EXPECT_FALSE(line_result.has(1) || line_result.has(2)) << line << ", " << hint;
    }
    EXPECT_EQ(eval("sat"), "2") << hint;
    EXPECT_EQ(docs(line_result), "1 2") << hint;
  }
}

// A postings file emptied or cut short (a half-copied disc): a key finds the documents whose
// postings the file still holds, and never document 0 for a posting that is not there.
TEST_F(EvaluateTest, PostingsCutShortFindOnlyWhatTheFileHolds) {
  const IndexBytes whole = make_index({{fk("cat", {{0, {0}}, {3, {1}}}), fk("sat", {{0, {1}}, {3, {2}}})}});
  const struct {
    std::size_t keep;  // bytes of the postings file left
    const char* cat;   // documents of "cat", of "ca*" and of the phrase "cat sat"
    const char* wildcard;
    const char* phrase;
  } cases[] = {
      {0, "", "", ""},
      {3, "", "", ""},        // the first posting's head cut
      {6, "0", "0", ""},      // "cat"'s first posting whole, "sat"'s gone
      {18, "0 3", "0 3", "0"},  // "sat"'s first posting whole
      {whole.postings.size(), "0 3", "0 3", "0 3"},
  };
  for (const auto& c : cases) {
    IndexBytes bytes = whole;
    bytes.postings.resize(c.keep);
    write_index(f, bytes);
    reset_index(ix);
    ASSERT_EQ(open_index(ix, f.machine.dos, "\\DB\\words.mas", "\\DB\\words.idx"), 0);
    const std::string hint = std::to_string(c.keep) + " bytes kept";
    eval("cat");
    EXPECT_EQ(docs(line_result), c.cat) << hint;
    eval("ca*");
    EXPECT_EQ(docs(line_result), c.wildcard) << hint;
    eval("cat sat");
    EXPECT_EQ(docs(line_result), c.phrase) << hint;
  }
}

// A word whose block or postings could not be read is no word the index lacks: the line is
// unreadable, at that word, and the index says why; the next line, read whole, is as ever.
TEST_F(EvaluateTest, AWordThatCannotBeReadIsNotAWordNotFound) {
  // "cat" and "sat" in block 1, "the" alone in block 2.
  const IndexBytes whole = make_index({{fk("cat", {{1, {0}}, {2, {4}}}), fk("sat", {{1, {1}}, {2, {5}}})},
                                       {fk("the", {{3, {2}}})}});
  using platform::DosOp;
  const struct {
    const char* what;
    std::size_t dictionary_bytes;  // of the file kept (0: all)
    std::size_t postings_bytes;
    DosOp failing;  // its next call that fails, after the index is open (count: none)
    int after;      // calls of the line before it: 0 its first read
    const char* line;
    const char* result;
    const char* fault;
    int failing_calls = 1;  // in a row from that one
  } cases[] = {
      {"intact, a word it lacks", 0, 0, DosOp::count, 0, "dog", "not found 1", ""},
      {"intact", 0, 0, DosOp::count, 0, "the", "1", ""},
      {"block 2 cut off", 2 * 2048, 0, DosOp::count, 0, "the", "unreadable 1",
       "DB: WORDS.IDX is damaged: its block 2 lies past the end of the file"},
      {"a word past the blocks kept", 2 * 2048, 0, DosOp::count, 0, "thy", "unreadable 1",
       "DB: WORDS.IDX is damaged: its block 2 lies past the end of the file"},
      {"postings cut inside cat's", 0, 6, DosOp::count, 0, "cat", "unreadable 1",
       "DB: WORDS.MAS is damaged: the postings of a key run past its end"},
      {"postings cut inside sat's", 0, 18, DosOp::count, 0, "cat sat", "unreadable 2",
       "DB: WORDS.MAS is damaged: the postings of a key run past its end"},
      {"a wildcard over postings cut", 0, 6, DosOp::count, 0, "ca*", "unreadable 1",
       "DB: WORDS.MAS is damaged: the postings of a key run past its end"},
      // A block is read with the one after it, then alone when that fails: a place that cannot
      // be read in the next block is no fault of this one.
      {"the block's read fails", 0, 0, DosOp::read, 0, "cat", "unreadable 1", "DB: WORDS.IDX cannot be read", 2},
      {"the next block's place fails", 0, 0, DosOp::read, 0, "cat", "2", ""},
      {"the postings' read fails", 0, 0, DosOp::read, 1, "cat", "unreadable 1", "DB: WORDS.MAS cannot be read"},
      {"a wildcard's lists' read fails", 0, 0, DosOp::read, 1, "ca*", "unreadable 1", "DB: WORDS.MAS cannot be read"},
      // The lookups that ask for a line's lists before it is evaluated keep nothing of a read
      // that failed: the line reads the block again.
      {"a block fails as the lists are asked for", 0, 0, DosOp::read, 0, "cat sat", "2", "", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IndexBytes bytes = whole;
    if (c.dictionary_bytes) bytes.dictionary.resize(c.dictionary_bytes);
    if (c.postings_bytes) bytes.postings.resize(c.postings_bytes);
    write_index(f, bytes);
    reset_index(ix);
    ASSERT_EQ(open_index(ix, f.machine.dos, "\\DB\\words.mas", "\\DB\\words.idx"), 0);
    f.machine.dos.faults.clear();
    if (c.failing != DosOp::count)
      for (int k = 0; k < c.failing_calls; ++k)
        f.machine.dos.faults.push_back({c.failing, f.machine.dos.calls(c.failing) + 1 + c.after + k});
    // As the screens take a line: its blocks and lists asked for, then the line evaluated.
    EXPECT_EQ(evaluate_query_line(ix, IndexKind::words, c.line, 0, excluded, work).describe(), c.result);
    EXPECT_EQ(index_fault(ix), c.fault);
    f.machine.dos.faults.clear();
    if (c.dictionary_bytes == 0 && c.postings_bytes == 0) {
      EXPECT_EQ(eval("sat"), "2");  // the next line reads what it can
      EXPECT_EQ(index_fault(ix), "");
    }
  }
  // A dictionary that ends inside its header is refused when the index is opened, with why.
  f.home.write("DB/words.idx", std::string(30, '\0'));
  reset_index(ix);
  EXPECT_EQ(open_index(ix, f.machine.dos, "\\DB\\words.mas", "\\DB\\words.idx"), -1);
  EXPECT_EQ(index_fault(ix), "DB: WORDS.IDX is damaged: it ends inside its header");
  // A file that is not there leaves the index missing, not damaged.
  std::filesystem::remove(f.home.path() / "DB" / "words.idx");
  EXPECT_EQ(open_index(ix, f.machine.dos, "\\DB\\words.mas", "\\DB\\words.idx"), -1);
  EXPECT_EQ(index_fault(ix), "");
}

TEST_F(EvaluateTest, ExpansionsAreCountedOverTheWholeQuery) {
  open("words", in_blocks(word_keys()));
  ExpansionTable& t = work.expansions;
  EXPECT_EQ(eval(IndexKind::words, 0, "wb*"), "60");
  EXPECT_EQ(eval(IndexKind::words, 1, "wc*"), "too many expansions 1");
  EXPECT_EQ(t.total, 100);
  // With the table full, another wildcard line is refused without writing past it.
  EXPECT_EQ(eval(IndexKind::words, 2, "wa*"), "too many expansions 1");
  EXPECT_EQ(t.total, 100);
  EXPECT_EQ(t.count[2], 0);
  // Changing line 1 frees its expansions for any line.
  EXPECT_EQ(eval(IndexKind::words, 1, "cat"), "4");
  EXPECT_EQ(t.total, 60);
  EXPECT_EQ(eval(IndexKind::words, 2, "wa0*"), "10");
  EXPECT_EQ(t.first[2], 60);
  EXPECT_EQ(t.entries[60].key, "wa00");
  // Re-evaluating line 0 closes the gap: line 2's run moves down.
  EXPECT_EQ(eval(IndexKind::words, 0, "wb1*"), "10");
  EXPECT_EQ(t.total, 20);
  EXPECT_EQ(t.first[2], 0);
  EXPECT_EQ(t.entries[0].key, "wa00");
  EXPECT_EQ(t.entries[10].key, "wb10");
}

TEST_F(EvaluateTest, AuthorLines) {
  std::map<std::string, std::vector<FixturePosting>> k;
  k["smith, jane"] = {{1, {0}}};
  k["smith, john"] = {{4, {0}}};
  k["smith, john q"] = {{2, {0}}};
  k["smith, john r"] = {{3, {0}}};
  k["smithson, al"] = {{5, {0}}};
  k["jones, bo"] = {{6, {0}}};
  open("authors", in_blocks(k, 2));
  struct Case {
    const char* line;
    const char* documents;
  } cases[] = {
      {"smith", "1 2 3 4"},      {"smith, j", "1 2 3 4"}, {"smith, john", "2 3 4"},
      {"smith, john q", "2 4"}, {"smith, jane", "1"},    {"smithson", "5"},
      {"jones, b", "6"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(evaluate_line(ix, parse_query_line(IndexKind::authors, c.line), 0, excluded, work, line_result).failed())
        << c.line;
    EXPECT_EQ(docs(line_result), c.documents) << c.line;
  }
  EXPECT_EQ(eval(IndexKind::authors, 0, "smith john"), "0");
  EXPECT_EQ(eval(IndexKind::authors, 0, "brown"), "0");

  // The highlight terms of an author line are the surnames of the keys it matched.
  SearchCriteria criteria;
  criteria.operators.fill(QueryOperator::NONE);
  criteria.operators[0] = QueryOperator::OR;
  criteria.lines[0] = "smith, john";
  ASSERT_EQ(eval(IndexKind::authors, 0, criteria.lines[0]), "3");
  TermList terms;
  EXPECT_EQ(collect_highlight_terms(IndexKind::authors, 1, criteria, work.expansions, terms), 3);
  EXPECT_EQ(terms.terms[0], "smith,");
  EXPECT_EQ(terms.groups.count, 1);
  EXPECT_EQ(terms.groups.groups[0].terms[0], "smith,");
}

TEST_F(EvaluateTest, LinesCombineFromTheTop) {
  open("words", in_blocks(word_keys()));
  QueryOperators ops{QueryOperator::OR,   QueryOperator::OR,   QueryOperator::NOT, QueryOperator::NONE,
                     QueryOperator::NONE, QueryOperator::NONE, QueryOperator::NONE};
  const char* lines[] = {"cat", "cut", "sat"};
  std::array<DocSet, MAX_QUERY_LINES> line_docs{};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(evaluate_line(ix, parse_query_line(IndexKind::words, lines[i]), i, excluded, work, line_result).found());
    line_docs[static_cast<std::size_t>(i)] = line_result;
  }
  DocSet result;
  constexpr int NONE = LINE_NOT_IN_USE;
  EXPECT_EQ(combine_lines(line_docs, ops, result), (CombinedCounts{4, 5, 1, NONE, NONE, NONE, NONE}));
  EXPECT_EQ(docs(result), "7");  // (cat | cut) - sat
  ops[2] = QueryOperator::AND;
  EXPECT_EQ(combine_lines(line_docs, ops, result), (CombinedCounts{4, 5, 4, NONE, NONE, NONE, NONE}));
  EXPECT_EQ(docs(result), "1 2 3 4");
  ops[1] = QueryOperator::AND;
  ops[2] = QueryOperator::OFF;  // an OFF line changes nothing, but has its count
  EXPECT_EQ(combine_lines(line_docs, ops, result), (CombinedCounts{4, 0, 0, NONE, NONE, NONE, NONE}));
}

TEST_F(EvaluateTest, HighlightTermsAndGroups) {
  open("words", in_blocks(word_keys()));
  SearchCriteria c;
  c.operators = {QueryOperator::OR,   QueryOperator::NOT,  QueryOperator::OFF, QueryOperator::AND,
                 QueryOperator::NONE, QueryOperator::NONE, QueryOperator::NONE};
  c.lines = {"a cat sat", "dog's-", "fish", "[2] cat x sat b", "", "", ""};
  TermList terms;
  EXPECT_EQ(collect_highlight_terms(IndexKind::words, 4, c, work.expansions, terms), 5);
  std::vector<std::string> got(terms.terms.begin(), terms.terms.begin() + terms.count);
  EXPECT_EQ(got, (std::vector<std::string>{"cat", "sat", "dog's-", "cat", "sat"}));
  const HighlightGroups& g = terms.groups;
  ASSERT_EQ(g.count, 3);  // the OFF line has none
  EXPECT_EQ(g.groups[0].term_count, 2);  // the leading one-letter word is left out
  EXPECT_EQ(g.groups[0].terms[0], "cat");
  EXPECT_EQ(g.groups[1].terms[0], "dog's");  // a NOT line is still highlighted
  EXPECT_EQ(g.groups[2].bracket, 1);
  EXPECT_EQ(g.groups[2].term_count, 3);  // cat x sat: the trailing "b" is left out
  EXPECT_EQ(g.groups[2].terms[1], "x");
  EXPECT_TRUE(terms.has_groups);  // the viewer marks these groups
}

}  // namespace
}  // namespace qf::test
