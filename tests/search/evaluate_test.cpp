// Query lines evaluated against a hand-made index: words, phrases, proximity, wildcards,
// authors, and the lines combined from the top.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "search/evaluate.h"
#include "search/index_files.h"
#include "tests/search/index_fixture.h"

namespace qf::test {
namespace {

struct EvaluateTest : ::testing::Test {
  ProgramFixture f;
  SearchState& s() { return f.p().search; }
  void open(const std::string& stem, const FixtureBlocks& blocks) {
    write_index(f, make_index(blocks), stem);
    reset_index(s().index);
    ASSERT_EQ(open_index(s().index, f.machine.dos, "\\DB\\" + stem + ".mas", "\\DB\\" + stem + ".idx"), 0);
    clear_expansions(f.p());
  }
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
    int result;
    const char* documents;  // nullptr: not checked
  } cases[] = {
      {"cat", 4, "1 2 3 4"},
      {"cat sat", 1, "1"},            // consecutive, in order
      {"cat x sat", 2, "2 3"},        // a place holder: two positions apart
      {"cat [2] sat", 4, "1 2 3 4"},  // near enough in either order
      {"cat [1] sat", 1, "1"},
      {"[1] cat sat", 1, "1"},        // a bracket anywhere makes a proximity line
      {"cat [0] sat", 0, ""},
      {"sat [2] cat", 4, "1 2 3 4"},
      {"the the", 1, "5"},            // a word written twice
      {"alpha beta", 10, "10 12 14 16 18 20 22 24 26 28"},
      {"big deal", 1000, nullptr},    // more than 1000 documents hold the phrase
      {"c?t", 5, "1 2 3 4 7"},
      {"wa*", 99, nullptr},
      {"dog", -1, nullptr},
      {"cat dog", -2, nullptr},
      {"cat --", -2, nullptr},
      {"cat x dog", -3, nullptr},
      {"cat sat*", -1001, nullptr},
      {"cat x sat the", 0, nullptr},
  };
  for (const Case& c : cases) {
    const int r = evaluate_line(f.p(), INDEX_WORDS, 0, c.line);
    EXPECT_EQ(r, c.result) << c.line;
    if (c.documents && r >= 0) {
      EXPECT_EQ(docs(s().line_result), c.documents) << c.line;
    }
  }
}

TEST_F(EvaluateTest, ExcludedWordsAreRefusedByPosition) {
  open("words", in_blocks(word_keys()));
  const std::string list = std::string("sat") + '\0' + "x" + '\0' + '\0';
  std::copy(list.begin(), list.end(), f.p().catalogue.excluded.buffer.begin());
  EXPECT_EQ(evaluate_line(f.p(), INDEX_WORDS, 0, "cat sat"), -102);
  EXPECT_EQ(evaluate_line(f.p(), INDEX_WORDS, 0, "cat x"), 4);  // a trailing place holder is dropped first
  EXPECT_EQ(evaluate_line(f.p(), INDEX_WORDS, 0, "cat x the"), -102);
  EXPECT_EQ(evaluate_line(f.p(), INDEX_WORDS, 0, "sats"), -1);  // only the exact word
}

TEST_F(EvaluateTest, PhraseCheckReportsMemoryItCannotHave) {
  open("words", in_blocks(word_keys()));
  s().phrase_memory_limit = 2;
  EXPECT_EQ(evaluate_line(f.p(), INDEX_WORDS, 3, "cat sat"), -16);
  EXPECT_EQ(s().line_result.count(), 0);
  EXPECT_EQ(f.row(7).substr(58, 11), " Searching ");
  EXPECT_EQ(f.attr(7, 58), 159);
}

TEST_F(EvaluateTest, ExpansionsAreCountedOverTheWholeQuery) {
  open("words", in_blocks(word_keys()));
  ExpansionTable& t = s().expansions;
  EXPECT_EQ(evaluate_line(f.p(), INDEX_WORDS, 0, "wb*"), 60);
  EXPECT_EQ(evaluate_line(f.p(), INDEX_WORDS, 1, "wc*"), -301);
  EXPECT_EQ(t.total, 100);
  // With the table full, another wildcard line is refused without writing past it.
  EXPECT_EQ(evaluate_line(f.p(), INDEX_WORDS, 2, "wa*"), -301);
  EXPECT_EQ(t.total, 100);
  EXPECT_EQ(t.count[2], 0);
  // Changing line 1 frees its expansions for any line.
  EXPECT_EQ(evaluate_line(f.p(), INDEX_WORDS, 1, "cat"), 4);
  EXPECT_EQ(t.total, 60);
  EXPECT_EQ(evaluate_line(f.p(), INDEX_WORDS, 2, "wa0*"), 10);
  EXPECT_EQ(t.first[2], 60);
  EXPECT_EQ(t.entries[60].key, "wa00");
  // Re-evaluating line 0 closes the gap: line 2's run moves down.
  EXPECT_EQ(evaluate_line(f.p(), INDEX_WORDS, 0, "wb1*"), 10);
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
    EXPECT_GE(evaluate_line(f.p(), INDEX_AUTHORS, 0, c.line), 0) << c.line;
    EXPECT_EQ(docs(s().line_result), c.documents) << c.line;
  }
  EXPECT_EQ(evaluate_line(f.p(), INDEX_AUTHORS, 0, "smith john"), 0);
  EXPECT_EQ(evaluate_line(f.p(), INDEX_AUTHORS, 0, "brown"), 0);

  // The highlight terms of an author line are the surnames of the keys it matched.
  SearchCriteria criteria;
  criteria.operators = {OP_OR, OP_NONE, OP_NONE, OP_NONE, OP_NONE, OP_NONE, OP_NONE};
  criteria.lines[0] = "smith, john";
  ASSERT_EQ(evaluate_line(f.p(), INDEX_AUTHORS, 0, criteria.lines[0]), 3);
  TermList terms;
  EXPECT_EQ(collect_highlight_terms(f.p(), INDEX_AUTHORS, 1, criteria, terms), 3);
  EXPECT_EQ(terms.terms[0], "smith,");
  EXPECT_EQ(s().highlight_groups.count, 1);
  EXPECT_EQ(s().highlight_groups.groups[0].terms[0], "smith,");
}

TEST_F(EvaluateTest, LinesCombineFromTheTop) {
  open("words", in_blocks(word_keys()));
  std::array<int, MAX_QUERY_LINES> ops{OP_OR, OP_OR, OP_NOT, OP_NONE, OP_NONE, OP_NONE, OP_NONE};
  const char* lines[] = {"cat", "cut", "sat"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_GT(evaluate_line(f.p(), INDEX_WORDS, i, lines[i]), 0);
    s().line_docs[static_cast<std::size_t>(i)] = s().line_result;
  }
  combine_lines(f.p(), ops);
  EXPECT_EQ(docs(s().result_docs), "7");  // (cat | cut) - sat
  EXPECT_EQ(f.row(4).substr(71, 7), "   4   ");
  EXPECT_EQ(f.row(5).substr(71, 7), "   5   ");
  EXPECT_EQ(f.row(6).substr(71, 7), "   1   ");
  EXPECT_EQ(f.row(7).substr(71, 7), "       ");
  ops[2] = OP_AND;
  combine_lines(f.p(), ops);
  EXPECT_EQ(docs(s().result_docs), "1 2 3 4");
  ops[1] = OP_AND;
  ops[2] = OP_OFF;
  combine_lines(f.p(), ops);
  EXPECT_EQ(f.row(5).substr(71, 7), " Zero  ");
  EXPECT_EQ(f.row(6).substr(71, 7), " Zero  ");
  EXPECT_EQ(f.attr(5, 71), 31);
}

TEST_F(EvaluateTest, HighlightTermsAndGroups) {
  open("words", in_blocks(word_keys()));
  SearchCriteria c;
  c.operators = {OP_OR, OP_NOT, OP_OFF, OP_AND, OP_NONE, OP_NONE, OP_NONE};
  c.lines = {"a cat sat", "dog's-", "fish", "[2] cat x sat b", "", "", ""};
  TermList terms;
  EXPECT_EQ(collect_highlight_terms(f.p(), INDEX_WORDS, 4, c, terms), 5);
  std::vector<std::string> got(terms.terms.begin(), terms.terms.begin() + terms.count);
  EXPECT_EQ(got, (std::vector<std::string>{"cat", "sat", "dog's-", "cat", "sat"}));
  const HighlightGroups& g = s().highlight_groups;
  ASSERT_EQ(g.count, 3);  // the OFF line has none
  EXPECT_EQ(g.groups[0].term_count, 2);  // the leading one-letter word is left out
  EXPECT_EQ(g.groups[0].terms[0], "cat");
  EXPECT_EQ(g.groups[1].terms[0], "dog's");  // a NOT line is still highlighted
  EXPECT_EQ(g.groups[2].bracket, 1);
  EXPECT_EQ(g.groups[2].term_count, 3);  // cat x sat: the trailing "b" is left out
  EXPECT_EQ(g.groups[2].terms[1], "x");
  EXPECT_TRUE(f.p().shell.highlight_ready);
}

}  // namespace
}  // namespace qf::test
