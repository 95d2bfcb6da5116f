// The grammar of query lines, word matching against keys, and author names.
#include <gtest/gtest.h>

#include "search/evaluate.h"
#include "search/index_files.h"
#include "search/query_parse.h"
#include "search/search_menu.h"

namespace qf {
namespace {

// Feeds query text, keys and line results through the parsing, matching and message functions and
// compares what comes back with tables of expected values. This helper turns a parsed line into
// the one string that describe() gives, so a row can check words, wildcards, proximities and
// errors together. The tables use EXPECT, so a failing row does not stop the rows after it, and
// each failure prints its own input.
std::string parse(IndexKind kind, std::string_view text) { return parse_query_line(kind, text).describe(); }

TEST(ParseQueryLine, Table) {
  // In the parsed text a proximity stands after the word it follows, so "cat [3] dog" gives
  // "cat[3] dog". An empty bracket counts as 0, and 999 is the largest number a row accepts. The
  // number in "bad proximity" is that of the word the bracket stands before, counted from 1: "cat
  // dog [5" has two words already, so it reports 3.
  struct Case {
    const char* text;
    const char* parsed;
  } cases[] = {
      {"cat", "cat"},
      {"cat dog", "cat dog"},
      {"a cat", "cat"},                    // a one-letter first word is dropped
      {"cat a", "cat"},                    // and so is a last one
      {"cat a dog", "cat a dog"},          // between words it holds a place
      {"cat a b", "cat"},                  // dropped from the end repeatedly
      {"one two three four five six seven", "one two three four five six"},
      {"[3] cat", "cat (near)"},           // before the first word: no proximity, but near
      {"[3] cat dog", "cat dog (near)"},
      {"cat [3] dog", "cat[3] dog (near)"},
      {"cat [] dog", "cat[0] dog (near)"},
      {"cat [999] dog", "cat[999] dog (near)"},
      {"cat [1000] dog", "bad proximity 2"},
      {"cat [3 dog", "bad proximity 2"},
      {"[x] cat", "bad proximity 1"},
      {"cat dog [5", "bad proximity 3"},
      {"'cat's'", "cat's"},                // leading and trailing apostrophes go
      {"-cat- --", "cat <>"},              // a token of hyphens is an empty word
      {"cat*", "cat*"},
      {"c?t", "c?t"},
      {"cat* dog", "wildcard phrase"},
      {"c*t?", "too many wildcards"},
      {"c?t dog*", "wildcard phrase"},
      {"", ""},
      {"   ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(parse(IndexKind::words, c.text), c.parsed) << c.text;
}

// The surname alone becomes the search word, with a star added; what follows the comma is left out
// of it.
TEST(ParseQueryLine, AuthorLinesAreOneWildcardWord) {
  EXPECT_EQ(parse(IndexKind::authors, "smith"), "smith*");
  EXPECT_EQ(parse(IndexKind::authors, "smith, john q"), "smith*");
  EXPECT_EQ(parse(IndexKind::authors, "smith john"), "");  // a blank but no comma: no surname
  // The star is added even after a typed one, and the pair is accepted, while the two typed
  // wildcards of the next line are refused.
  EXPECT_EQ(parse(IndexKind::authors, "smi*"), "smi**");
  EXPECT_EQ(parse(IndexKind::authors, "s*m?"), "too many wildcards");
}

// The comma decides where the surname ends, so blanks inside "van der berg" belong to it. Without
// a comma a blank leaves all three parts empty. A run of blanks between first and middle name
// counts as one.
TEST(SplitAuthorQuery, Table) {
  struct Case {
    const char* text;
    const char* surname;
    const char* first;
    const char* middle;
  } cases[] = {
      {"smith", "smith", "", ""},
      {"smith,", "smith", "", ""},
      {"smith, j", "smith", "j", ""},
      {"smith,john   q", "smith", "john", "q"},
      {"smith john", "", "", ""},
      {"van der berg, anna maria", "van der berg", "anna", "maria"},
  };
  for (const Case& c : cases) {
    const AuthorQuery q = split_author_query(c.text);
    EXPECT_EQ(q.surname, c.surname) << c.text;
    EXPECT_EQ(q.first_name, c.first) << c.text;
    EXPECT_EQ(q.middle_name, c.middle) << c.text;
  }
}

// The sign steers a scan over sorted keys. "cart" against "c?t" gives -1 because r sorts before t,
// so "cat" is passed but "cut" may still come; "dog" gives 1 because no later key can begin with
// c. A question mark needs exactly one character, so "cat" and "catch" both miss "cat?". A star at
// the end of a key matches too, as "ab*" does against "abcdef*".
TEST(MatchPattern, Table) {
  struct Case {
    const char* key;
    const char* pattern;
    int sign;  // -1 keep scanning, 0 match, 1 stop
  } cases[] = {
      {"comp", "comp*", 0},      {"computer", "comp*", 0}, {"con", "comp*", 1},
      {"co", "comp*", -1},       {"cat", "c?t", 0},        {"cut", "c?t", 0},
      {"cart", "c?t", -1},       {"ct", "c?t", -1},        {"dog", "c?t", 1},
      {"bat", "c?t", -1},        {"cats", "cat?", 0},      {"cat", "cat?", -1},
      {"catch", "cat?", -1},     {"ab*", "abcdef*", 0},    {"abc*", "abc", 0},
      {"smith, john", "smith*", 0},
  };
  for (const Case& c : cases) {
    // Only the sign is compared, so the size of a nonzero result does not matter.
    const int m = match_pattern(c.key, c.pattern);
    EXPECT_EQ(m < 0 ? -1 : m > 0 ? 1 : 0, c.sign) << c.key << " ~ " << c.pattern;
  }
}

// The surname must be equal in full, though the pattern "smith*" would also let "smithson"
// through. A single letter matches as an initial, so "j" takes both john and jane, but "john" does
// not take "johnny". A key with no first name is refused when one is asked for, while a missing
// middle name is accepted.
TEST(AuthorEntryMatches, Table) {
  struct Case {
    const char* key;
    const char* surname;
    const char* first;
    const char* middle;
    int matches;
  } cases[] = {
      {"smith, john q", "smith", "", "", 1},
      {"smithson, john", "smith", "", "", 0},
      {"smith, john q", "smith", "j", "", 1},
      {"smith, jane", "smith", "j", "", 1},
      {"smith, mary", "smith", "j", "", 0},
      {"smith, john q", "smith", "john", "", 1},
      {"smith, johnny", "smith", "john", "", 0},
      {"smith, john q", "smith", "j", "q", 1},
      {"smith, john r", "smith", "j", "q", 0},
      {"smith, john", "smith", "j", "q", 1},  // no middle part: accepted
      {"smith", "smith", "j", "", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(author_entry_matches(c.key, c.surname, c.first, c.middle), c.matches)
        << c.key << " / " << c.surname << "," << c.first << "," << c.middle;
}

// A line's words as the viewer marks them, read even from a line the grammar refuses.
TEST(ParseQueryLine, HighlightWords) {
  struct Case {
    const char* text;
    // One-letter words stay in the group but are left out of the terms. The group also loses
    // trailing hyphens, which the terms keep, so "--" becomes an empty word here and stays "--"
    // there.
    const char* group;  // the group's words, "|" between them
    const char* terms;  // the term list's words
    // 1 as soon as the line holds a bracket, even an unclosed one; the number inside it is not
    // taken as a word.
    int bracket;
  } cases[] = {
      {"a cat sat", "a|cat|sat", "cat|sat", 0},
      {"dog's-", "dog's", "dog's-", 0},
      {"'cat", "'cat", "'cat", 0},               // a leading apostrophe stays
      {"[2] cat x sat b", "cat|x|sat|b", "cat|sat", 1},
      {"cat [3 dog", "cat|dog", "cat|dog", 1},   // refused by the grammar, still read
      {"cat --", "cat|", "cat|--", 0},
      {"a b c d e f g h", "a|b|c|d|e|f", "", 0},  // six words at most
  };
  // The bar goes before each word but the first, so an empty last word shows as a trailing bar:
  // "cat" and "" give "cat|". A list holding a single empty word looks the same as an empty list.
  auto joined = [](const std::vector<std::string>& v) {
    std::string s;
    for (std::size_t i = 0; i < v.size(); ++i) s += (i ? "|" : "") + v[i];
    return s;
  };
  for (const Case& c : cases) {
    const HighlightWords h = parse_query_line(IndexKind::words, c.text).highlight;
    EXPECT_EQ(joined(h.group), c.group) << c.text;
    EXPECT_EQ(joined(h.terms), c.terms) << c.text;
    EXPECT_EQ(h.bracket, c.bracket) << c.text;
  }
}

TEST(EvaluationMessage, EveryResultHasItsText) {
  using E = LineError;
  // The blanks around a text are part of what is compared; with them each text is 19 or 20
  // characters long. Too many wildcards and too many expansions share one text, and a count of
  // zero documents has a message although it is not a failure.
  struct Case {
    LineResult result;
    const char* text;
  } cases[] = {
      {LineResult::failure(E::wildcard_phrase), "No WildCard Phrases "},
      {LineResult::failure(E::too_many_wildcards), "Excessive Wild Cards"},
      {LineResult::failure(E::too_many_expansions, 1), "Excessive Wild Cards"},
      {LineResult::failure(E::bad_proximity, 1), " Bad (1) Proximity "},
      {LineResult::failure(E::bad_proximity, 2), " Bad (2) Proximity "},
      {LineResult::failure(E::excluded, 1), " Word 1 Excluded   "},
      {LineResult::failure(E::excluded, 3), " Word 3 Excluded   "},
      {LineResult::failure(E::no_memory), " Not enough memory "},
      {LineResult::failure(E::not_found, 1), " Word 1 Not Found  "},
      {LineResult::failure(E::not_found, 2), " Word 2 Not Found  "},
      {LineResult::documents(0), " No Documents Found "},
  };
  for (const Case& c : cases) EXPECT_EQ(evaluation_message(c.result), c.text) << c.result.describe();
}

}  // namespace
}  // namespace qf
