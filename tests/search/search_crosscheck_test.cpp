// The search against a plain scan of the documents: indexes written by the disc builder's
// index writer from made-up documents, and every phrase, proximity line and wildcard of a small
// vocabulary evaluated both ways.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "search/evaluate.h"
#include "search/index_files.h"
#include "tests/support/program_fixture.h"
#include "tools/qfmkdisc/index_words.h"
#include "tools/qfmkdisc/index_writer.h"

namespace qf::test {
namespace {

// Each made-up document is kept twice, as a list of words for the plain scans and as body lines
// for the index writer, and both copies go by the same document number. CrossCheck writes and
// opens the indexes before each test, and its search() returns a set of document numbers that is
// compared with the set from scan() or prefix_scan(). The one-letter words must stay the last two
// here, because the tests cut them off by position.
const char* const VOCABULARY[] = {"ark", "arm", "art", "bee", "bed", "cat", "cot", "dog", "dot", "elm", "x", "y"};

struct Corpus {
  // The index is the document number, not the order in which the documents were made.
  std::vector<std::vector<std::string>> tokens;  // each document's words, in order
  std::vector<qfmkdisc::IndexDocument> documents;
};

Corpus make_corpus() {
  Corpus c;
  // A fixed seed, with plain remainders instead of library distributions, gives the same documents
  // on every run and with every standard library.
  std::mt19937 random(20240611u);
  for (unsigned d = 0; d < 120; ++d) {
    const int length = 5 + static_cast<int>(random() % 60);
    std::vector<std::string> words;
    std::string line;
    qfmkdisc::IndexDocument doc;
    // 7 and 120 have no common factor, so each number from 0 to 119 comes up once: document 17
    // gets 119 and document 18 gets 6. With a count divisible by 7, numbers would repeat and a
    // later document would overwrite the words of an earlier one.
    doc.number = d * 7 % 120;  // numbers need not follow the order of the documents
    doc.name = "D" + std::to_string(d) + ".TXT";
    for (int i = 0; i < length; ++i) {
      const std::string w = VOCABULARY[random() % std::size(VOCABULARY)];
      words.push_back(w);
      // About one word in five gets a capital, by taking 32 from its lower-case ASCII letter. The
      // word list keeps the lower-case form, so the two sides agree only if the index ignores
      // case.
      line += (i % 7 == 0 ? "" : " ") + (random() % 5 == 0 ? std::string(1, static_cast<char>(w[0] - 32)) + w.substr(1) : w);
      if (i % 7 == 6) {  // words run on across line ends
        doc.body.push_back(line);
        line.clear();
      }
    }
    // Keeps the last one to six words, which would otherwise be in the word list but not in the
    // body.
    if (!line.empty()) doc.body.push_back(line);
    doc.title = "Document " + std::to_string(d);
    // Numbers arrive out of order: document 1 has number 7, so the list grows to 8 entries and 1
    // to 6 stay empty until their documents come.
    if (c.tokens.size() <= doc.number) c.tokens.resize(doc.number + 1);
    c.tokens[doc.number] = words;
    c.documents.push_back(std::move(doc));
  }
  return c;
}

// The documents where the words stand as a phrase (one-letter words hold any word's place) or,
// with a proximity, where every neighbouring pair stands that near in either order.
std::set<int> scan(const Corpus& c, const std::vector<std::string>& words, int near = -1) {
  std::set<int> found;
  for (std::size_t d = 0; d < c.tokens.size(); ++d) {
    const std::vector<std::string>& t = c.tokens[d];
    bool all = true;
    for (const std::string& w : words)
      if (w.size() > 1 && std::find(t.begin(), t.end(), w) == t.end()) all = false;
    if (!all) continue;
    bool ok = false;
    if (near < 0) {
      // Tries each place as the start of the phrase. For "cat x dog" at place 4, word 4 must be
      // cat and word 6 dog, whatever word 5 is.
      for (std::size_t s = 0; s < t.size() && !ok; ++s) {
        bool here = true;
        for (std::size_t k = 0; k < words.size() && here; ++k)
          if (words[k].size() > 1) here = s + k < t.size() && t[s + k] == words[k];
        ok = here;
      }
    } else {
      ok = true;
      // Each pair is judged alone, so in "cat [2] dog [2] elm" the dog near cat need not be the
      // dog near elm.
      for (std::size_t k = 0; k + 1 < words.size() && ok; ++k) {
        bool pair = false;
        // Both indexes may meet at one place, so a word is always near itself: with proximity 0,
        // "cat" and "cat" match wherever cat occurs, and two different words never do.
        for (std::size_t i = 0; i < t.size() && !pair; ++i)
          for (std::size_t j = 0; j < t.size() && !pair; ++j)
            pair = t[i] == words[k] && t[j] == words[k + 1] &&
                   std::abs(static_cast<int>(j) - static_cast<int>(i)) <= near;
        ok = pair;
      }
    }
    if (ok) found.insert(static_cast<int>(d));
  }
  return found;
}

std::set<int> prefix_scan(const Corpus& c, const std::string& prefix) {
  std::set<int> found;
  for (std::size_t d = 0; d < c.tokens.size(); ++d)
    for (const std::string& w : c.tokens[d])
      if (w.size() > 1 && w.compare(0, prefix.size(), prefix) == 0) found.insert(static_cast<int>(d));
  return found;
}

struct CrossCheck : ::testing::Test {
  ProgramFixture f;
  Corpus corpus = make_corpus();
  // The checks stand here because ASSERT macros cannot be used in a constructor; if one fails, the
  // test body does not run.
  void SetUp() override {
    std::vector<std::string> excluded;
    std::string error;
    ASSERT_EQ(qfmkdisc::write_indexes(f.home.path() / "DB", corpus.documents, {}, excluded, error), 0) << error;
    reset_index(f.p().search.index);
    ASSERT_EQ(open_index(f.p().search.index, f.machine.dos, "\\DB\\words.mas", "\\DB\\words.idx"), 0);
  }
  // A refused line gives the set {-1}, which no scan can return, so an error cannot pass for an
  // empty result.
  std::set<int> search(const std::string& line) {
    SearchState& s = f.p().search;
    s.work.expansions.clear();
    std::set<int> found;
    if (evaluate_line(s.index, parse_query_line(IndexKind::words, line), 0, f.p().catalogue.excluded, s.work,
                      s.work.line_result)
            .failed())
      return {-1};
    // Runs over the whole range of document numbers, not just the 120 in use, so a stray number
    // shows up as a difference.
    for (int d = 0; d < MAX_DOCUMENTS; ++d)
      if (s.work.line_result.has(d)) found.insert(d);
    return found;
  }
};

TEST_F(CrossCheck, PhrasesOfTwoAndThreeWords) {
  const std::vector<std::string> real(std::begin(VOCABULARY), std::end(VOCABULARY) - 2);
  for (const std::string& a : real)
    for (const std::string& b : real) {
      EXPECT_EQ(search(a + " " + b), scan(corpus, {a, b})) << a << " " << b;
      EXPECT_EQ(search(a + " x " + b), scan(corpus, {a, "x", b})) << a << " x " << b;
    }
  for (const char* line : {"cat dog elm", "ark arm art", "bee x y cot", "dot dot dot", "cat x x x dog"}) {
    std::vector<std::string> words;
    std::string w;
    // The blank added at the end makes the loop store the last word too.
    for (char ch : std::string(line) + " ") {
      if (ch == ' ') {
        words.push_back(w);
        w.clear();
      } else {
        w.push_back(ch);
      }
    }
    EXPECT_EQ(search(line), scan(corpus, words)) << line;
  }
}

TEST_F(CrossCheck, ProximityInEitherOrder) {
  const std::vector<std::string> real(std::begin(VOCABULARY), std::end(VOCABULARY) - 2);
  for (int near : {0, 1, 2, 5})
    for (const std::string& a : real)
      for (const std::string& b : real) {
        const std::string line = a + " [" + std::to_string(near) + "] " + b;
        EXPECT_EQ(search(line), scan(corpus, {a, b}, near)) << line;
      }
  EXPECT_EQ(search("cat [2] dog [2] elm"), scan(corpus, {"cat", "dog", "elm"}, 2));
}

TEST_F(CrossCheck, Wildcards) {
  for (const char* prefix : {"a", "ar", "b", "be", "c", "co", "d", "do", "e"})
    EXPECT_EQ(search(std::string(prefix) + "*"), prefix_scan(corpus, prefix)) << prefix;
  // cat and cot are the only words in the vocabulary that fit "c?t", so the union of their
  // documents is the expected result.
  std::set<int> cat_cot = scan(corpus, {"cat"});
  const std::set<int> cot = scan(corpus, {"cot"});
  cat_cot.insert(cot.begin(), cot.end());
  EXPECT_EQ(search("c?t"), cat_cot);
}

}  // namespace
}  // namespace qf::test
