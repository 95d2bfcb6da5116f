// Word matching of the viewer, shown as bracketed text: "[cat] sat" marks what was found.
#include "documents/word_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qf {
namespace {

// Turns match positions into readable strings so that a table row can state the whole expected
// result. The helpers below search a text repeatedly, each time from the end of the previous
// match, collect position and length, and pass the list here, which copies the text with brackets
// around each match. The list must be in ascending order without overlaps, because the text
// between matches is cut from the end of the last one. The later tests call the matching functions
// directly for offsets, and follow a phrase from one line to the next through a
// PhraseContinuation.
std::string bracket(std::string_view text, const std::vector<WordMatch>& found) {
  std::string out;
  std::size_t at = 0;
  for (const WordMatch& m : found) {
    out.append(text.substr(at, static_cast<std::size_t>(m.position) - at));
    out.push_back('[');
    out.append(text.substr(static_cast<std::size_t>(m.position), static_cast<std::size_t>(m.length)));
    out.push_back(']');
    at = static_cast<std::size_t>(m.position + m.length);
  }
  out.append(text.substr(at));
  return out;
}

std::string whole_words(std::string_view word, std::string_view text) {
  std::vector<WordMatch> found;
  int from = 0;
  while (const auto at = find_whole_word(word, text, from)) {
    found.push_back({*at, static_cast<int>(word.size())});
    // Resuming behind the match keeps the matches apart, and the word must not be empty or the
    // position would not advance.
    from = *at + static_cast<int>(word.size());
  }
  return bracket(text, found);
}

std::string wildcard_words(std::string_view pattern, std::string_view text) {
  std::vector<WordMatch> found;
  int from = 0;
  while (const auto m = find_wildcard_word(pattern, text, from)) {
    found.push_back(*m);
    // The match's own length is used here, since it can differ from the pattern's: "comp*" has
    // five characters but finds "comp" and "computers".
    from = m->position + m->length;
  }
  return bracket(text, found);
}

struct Case {
  const char* term;
  const char* text;
  const char* expected;
};

TEST(WordMatch, WholeWords) {
  // A hyphen or apostrophe joins only when a word character stands on its other side: "cat-like"
  // and "x'cat" are single words, while "cat- and" and "'cat" still contain "cat". A byte above
  // 7Fh also extends the word, so "cat\xe9" is no hit.
  const Case cases[] = {
      {"cat", "catcat dog", "catcat dog"},
      {"cat", "the cat's toy", "the cat's toy"},
      {"cat", "a bobcat ran", "a bobcat ran"},
      {"cat", "cat-like grace", "cat-like grace"},
      {"cat", "a cat- and", "a [cat]- and"},
      {"cat", "a cat-", "a [cat]-"},
      {"cat", "cat", "[cat]"},
      {"cat", "(cat), cat. cat!", "([cat]), [cat]. [cat]!"},
      {"cat", "the 'cat' sat", "the '[cat]' sat"},
      {"cat", "x'cat", "x'cat"},
      {"cat", "'cat", "'[cat]"},
      {"cat", "a -cat b", "a -[cat] b"},
      {"cat", "a--cat", "a--[cat]"},
      {"cat", "a cat'' b", "a [cat]'' b"},
      {"cat", "cat\xe9 caf", "cat\xe9 caf"},
      {"new york", "in new york city", "in [new york] city"},
  };
  for (const Case& c : cases) EXPECT_EQ(whole_words(c.term, c.text), c.expected) << c.term << " in " << c.text;
}

TEST(WordMatch, WordStartIsTheLeftHalf) {
  EXPECT_TRUE(has_word_start_at("cat", 0));
  EXPECT_TRUE(has_word_start_at("a cat", 2));
  EXPECT_FALSE(has_word_start_at("acat", 1));
  EXPECT_FALSE(has_word_start_at("a'cat", 2));
  EXPECT_TRUE(has_word_start_at("'cat", 1));
  EXPECT_TRUE(has_word_start_at("a 'cat", 3));
  EXPECT_TRUE(is_whole_word_at("cat", "cat- x", 0));
  // Only the dash at the very end of the text or before a blank is ignored; before a line feed it
  // rules the word out.
  EXPECT_FALSE(is_whole_word_at("cat", "cat-\n", 0));
}

TEST(WordMatch, Wildcards) {
  // "?" stands for exactly one character, so "ca?" misses "ca", while "*" may stand for none. Both
  // are held against the entire word, apostrophe included: "cab's" is too long for "ca?", but
  // "don*" takes all of "don't".
  const Case cases[] = {
      {"wom?n", "a woman and women", "a [woman] and [women]"},
      {"wom?n", "a womb", "a womb"},
      {"wom?n", "womxyn wombn", "womxyn [wombn]"},
      {"comp*", "comp and computers", "[comp] and [computers]"},
      {"comp*", "uncomp recomputed", "uncomp recomputed"},
      {"c?t*", "cat cut cats c?t*", "cat cut cats c?t*"},
      {"ca?", "ca cat cats", "ca [cat] cats"},
      {"ca?", "cab's", "cab's"},
      {"don*", "don't stop", "[don't] stop"},
      {"*", "a b", "[a] [b]"},
      {"?", "a bb c", "[a] bb [c]"},
  };
  for (const Case& c : cases) EXPECT_EQ(wildcard_words(c.term, c.text), c.expected) << c.term << " in " << c.text;
}

TEST(WordMatch, ExtractAndSkip) {
  // Punctuation around a word is dropped but kept inside it: the quote is skipped, giving start 1,
  // and "u.s.a." loses only its last period, giving length 5.
  EXPECT_EQ(extract_word("\"don't,\" he", 0), (WordMatch{1, 5}));
  EXPECT_EQ(extract_word("u.s.a. x", 0), (WordMatch{0, 5}));
  EXPECT_EQ(extract_word("... x", 0), std::nullopt);
  // The high byte ends an extracted word, although skip_to_next_word below accepts one as the
  // start of the next.
  EXPECT_EQ(extract_word("ab\xe9z", 0), (WordMatch{0, 2}));
  EXPECT_EQ(extract_word("ab\tc", 0), (WordMatch{0, 2}));
  EXPECT_EQ(skip_to_next_word("cat, -- dog", 3), 8);
  EXPECT_EQ(skip_to_next_word("cat, --", 3), std::nullopt);
  // A line feed stops the skip, so "dog" on the following line is not reached.
  EXPECT_EQ(skip_to_next_word("cat \n dog", 3), std::nullopt);
  EXPECT_EQ(skip_to_next_word("a \xe9", 1), 2);
}

struct PhraseCase {
  std::vector<std::string> words;
  const char* text;
  const char* expected;
  // Whether the text ends in the middle of the phrase, leaving the rest to be looked for on the
  // next line.
  bool continues;
};

TEST(WordMatch, Phrases) {
  const PhraseCase cases[] = {
      {{"new", "york"}, "to new york, then", "to [new york], then", false},
      {{"new", "york"}, "to new, york", "to [new, york]", false},
      {{"new", "york"}, "new yorkshire new york", "new yorkshire [new york]", false},
      {{"the", "cat"}, "the the cat", "the [the cat]", false},
      {{"new", "york"}, "a new ork", "a new ork", false},
      {{"new", "york"}, "brand new", "brand new", true},
      {{"in", "the", "beginning"}, "x in the", "x in the", true},
  };
  for (const PhraseCase& c : cases) {
    PhraseContinuation cont;
    std::vector<WordMatch> found;
    int from = 0;
    // The same continuation goes into every call; what is checked after the loop is its state
    // after the final search, the one that found nothing.
    while (const auto m = find_phrase(c.words.data(), static_cast<int>(c.words.size()), c.text, cont, from)) {
      found.push_back(*m);
      from = m->position + m->length;
    }
    EXPECT_EQ(bracket(c.text, found), c.expected) << c.text;
    EXPECT_EQ(cont.active, c.continues) << c.text;
  }
}

TEST(WordMatch, PhraseRunsOnToTheNextLine) {
  const std::string words[] = {"in", "the", "beginning"};
  PhraseContinuation cont;
  EXPECT_EQ(find_phrase(words, 3, "1:1 in the", cont), std::nullopt);
  ASSERT_TRUE(cont.active);
  // "in" starts at offset 4 and "the" ends before offset 10, so the end is exclusive; one of the
  // three words is still to come.
  EXPECT_EQ(cont.start, 4);
  EXPECT_EQ(cont.end, 10);
  EXPECT_EQ(cont.remaining, 1);
  // The result is the offset behind the phrase's last word, here the length of "beginning", not a
  // start position.
  EXPECT_EQ(find_phrase_continuation(cont, "beginning god created"), 9);
  EXPECT_EQ(find_phrase_continuation(cont, " beginning god"), std::nullopt);
  EXPECT_EQ(find_phrase_continuation(cont, "beginnings"), std::nullopt);

  PhraseContinuation two;
  find_phrase(words, 3, "and in", two);
  ASSERT_TRUE(two.active);
  EXPECT_EQ(find_phrase_continuation(two, "the beginning was"), 13);
  EXPECT_EQ(find_phrase_continuation(two, "the end"), std::nullopt);
  // The next line has to supply all the remaining words; with "the" alone, "beginning" is still
  // open and nothing is reported.
  EXPECT_EQ(find_phrase_continuation(two, "the"), std::nullopt);
}

}  // namespace
}  // namespace qf
