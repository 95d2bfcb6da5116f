// The index writer against a plain reference: random documents are indexed by the writer and,
// word by word, by a slow walk that follows the viewer's own steps; both must agree on every
// key, document and position of all four indexes, and on the words left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/tools/index_test_decoder.h"
#include "tools/qfmkdisc/index_writer.h"

namespace {

namespace fs = std::filesystem;
using qfmkdisc::IndexDocument;
using qfmkdisc_test::Posting;

using Reference = std::map<std::string, std::map<unsigned, std::vector<unsigned>>>;

// Plain ASCII ranges, whatever the locale. Together with the blanks and punctuation they cover
// every byte below 127; bytes from 127 up belong to no class.
bool is_letter_or_digit(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
bool is_punctuation(unsigned char c) {
  return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}
bool is_blank(unsigned char c) { return c <= 32; }  // the viewer shows control characters as blanks
// The end of the line counts as a separator, so a last word needs no case of its own.
bool is_separator_at(const std::string& t, std::size_t i) {
  return i >= t.size() || is_blank(static_cast<unsigned char>(t[i])) || is_punctuation(static_cast<unsigned char>(t[i]));
}

// The viewer's test of a whole word at [p, p + length) of a line.
bool whole_word_at(const std::string& t, std::size_t p, std::size_t length) {
  if (p > 0) {
    if (!is_separator_at(t, p - 1)) return false;
    char before = t[p - 1];
    // An apostrophe or hyphen separates only if nothing is joined on its far side: "'tis" gives
    // "tis", but in "\xe9-clair" the hyphen ties "clair" to the byte before it, and the word is
    // refused.
    if ((before == '\'' || before == '-') && p - 1 > 0 && !is_separator_at(t, p - 2)) return false;
  }
  std::size_t after = p + length;
  if (!is_separator_at(t, after)) return false;
  // The same rule on the right: "word-" before a blank passes as "word".
  if (after < t.size() && (t[after] == '\'' || t[after] == '-') && !is_separator_at(t, after + 1)) return false;
  return true;
}

// Steps through a line as the viewer does (skip to the next word, extract it) and records the
// words of two or more characters that the viewer would show as whole words.
void walk_line(const std::string& line, unsigned document, unsigned& position, Reference& out) {
  std::size_t p = 0;
  for (;;) {
    while (p < line.size() && (is_blank(static_cast<unsigned char>(line[p])) ||
                               is_punctuation(static_cast<unsigned char>(line[p]))))
      ++p;
    if (p >= line.size()) return;
    std::size_t end = p;
    while (end < line.size() && (is_letter_or_digit(static_cast<unsigned char>(line[end])) ||
                                 is_punctuation(static_cast<unsigned char>(line[end]))))
      ++end;
    // Such a byte is 127 or higher, so the loop below moves at least one place and the walk cannot
    // stall. "na\xefve" takes three positions ("na", the byte, "ve") and yields no key, as both
    // words touch the byte.
    if (end == p) {  // a character of no class: no word here, but a place
      while (p < line.size() && static_cast<unsigned char>(line[p]) >= 127) ++p;
      ++position;
      continue;
    }
    // Only trailing marks go: "e.g." becomes "e.g", while "3:16" and "x*y" stay whole. The first
    // character is a letter or digit, so the word is never empty.
    std::size_t word_end = end;
    while (word_end > p && is_punctuation(static_cast<unsigned char>(line[word_end - 1]))) --word_end;
    std::string word = line.substr(p, word_end - p);
    for (char& c : word)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (word.size() >= 2 && whole_word_at(line, p, word.size())) out[word][document].push_back(position);
    // A word that was not recorded still takes a position, so "a" or "I" moves the later words on
    // by one.
    ++position;
    p = end;
  }
}

// The maps are ordered, so the postings come out by ascending document, the order the decoder
// demands of the files.
std::map<std::string, std::vector<Posting>> as_postings(const Reference& reference) {
  std::map<std::string, std::vector<Posting>> out;
  for (const auto& [key, documents] : reference)
    for (const auto& [document, positions] : documents) out[key].push_back({document, positions});
  return out;
}

TEST(IndexWriterReference, RandomDocumentsAgreeWithAWalkOfTheViewersSteps) {
  const fs::path dir = fs::path(QF_BINARY_DIR) / "test-output" / "index_reference";
  fs::remove_all(dir);

  const std::vector<std::string> vocabulary = {
      "the", "The", "LORD", "and", "cat's", "well-known", "e.g.", "(light)", "--", "a", "I", "x*y",
      "Caf\xe9", "\xe9-clair", "na\xefve", "it's", "3:16", "end.", "'tis", "word-", "\x7f", "and/or",
      "Zion", "zeal", "k", "begat", "beginning", "\"quoted\"", "o'er", "ends'", "-lead"};
  const std::vector<std::string> authors = {"Smith, John Q", "Doe ,Jane", "Brown,  Ann Lee", "Anon"};
  const std::vector<std::string> separators = {" ", "  ", "\t", " - ", ", "};

  // A fixed seed gives a repeatable run of numbers without the library's random engines.
  std::uint32_t state = 2024;
  auto next = [&state](std::size_t n) {
    state = state * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so they are dropped before the
    // remainder is taken.
    return (state >> 8) % n;
  };
  std::vector<IndexDocument> docs;
  // More than 4095, the most documents a word may have before it is left out, so that the limit is
  // really crossed.
  const unsigned count = 4500;
  for (unsigned d = 0; d < count; ++d) {
    // Numbers fall from 4499 to 0 as the list grows, so the writer gets its documents in reverse
    // order.
    IndexDocument doc{count - 1 - d, "R" + std::to_string(count - 1 - d) + ".TXT", {}, "", "", ""};
    std::size_t lines = 1 + next(3);
    for (std::size_t l = 0; l < lines; ++l) {
      std::string line = d % 1000 == 0 ? "" : "the ";  // "the" in 4496 documents: excluded
      for (std::size_t w = next(8); w > 0; --w) line += vocabulary[next(vocabulary.size())] + separators[next(separators.size())];
      doc.body.push_back(line);
    }
    // None to two names, each closed by a semicolon or a newline; the same name can come twice.
    for (std::size_t a = next(3); a > 0; --a) doc.author += authors[next(authors.size())] + (next(2) ? "; " : "\n");
    doc.subject = vocabulary[next(vocabulary.size())] + " " + vocabulary[next(vocabulary.size())];
    doc.title = "Chapter " + vocabulary[next(vocabulary.size())];  // "chapter" in every title: excluded
    docs.push_back(doc);
  }

  std::vector<std::string> excluded;
  std::string error;
  ASSERT_EQ(qfmkdisc::write_indexes(dir, docs, {"zeal"}, excluded, error), 0) << error;

  Reference words, subjects, titles, author_keys;
  std::vector<const IndexDocument*> order;
  for (const IndexDocument& d : docs) order.push_back(&d);
  std::sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->number < b->number; });
  for (const IndexDocument* d : order) {
    // Positions run on from line to line of the body, but start again at 0 for the subject and the
    // title.
    unsigned position = 0;
    for (const std::string& line : d->body) walk_line(line, d->number, position, words);
    position = 0;
    walk_line(d->subject, d->number, position, subjects);
    position = 0;
    walk_line(d->title, d->number, position, titles);
    // The expected keys are written out by hand, not computed, and at() throws on a name that is
    // not among them.
    const std::map<std::string, std::string> normal = {{"Smith, John Q", "smith, john q"}, {"Doe ,Jane", "doe, jane"},
                                                       {"Brown,  Ann Lee", "brown, ann lee"}, {"Anon", "anon"}};
    unsigned place = 0;
    std::string rest = d->author;
    for (std::size_t at = 0; at < rest.size();) {
      std::size_t stop = rest.find_first_of(";\n", at);
      if (stop == std::string::npos) stop = rest.size();
      std::string name = rest.substr(at, stop - at);
      while (!name.empty() && name.front() == ' ') name.erase(0, 1);
      // A piece left empty, such as the blank after a final "; ", takes no place. "Anon; Anon"
      // with its closing mark gives "anon" the places 0 and 1.
      if (!name.empty()) author_keys[normal.at(name)][d->number].push_back(place++);
      at = stop + 1;
    }
  }
  std::set<std::string> left_out;
  for (Reference* r : {&words, &subjects, &titles}) {
    // The caller's own excluded word leaves the indexes but does not join left_out, so the writer
    // must not report it either.
    r->erase("zeal");
    for (auto it = r->begin(); it != r->end();) {
      // An entry of the index keeps its document count in 12 bits, so 4095 is the largest that
      // fits. Authors are not in this loop and keep all their keys.
      if (it->second.size() > 4095) {
        left_out.insert(it->first);
        it = r->erase(it);
      } else {
        ++it;
      }
    }
  }
  // The set is sorted and free of repeats, so the writer's list must be too, even for a word left
  // out of more than one index.
  EXPECT_EQ(excluded, (std::vector<std::string>(left_out.begin(), left_out.end())));
  // Makes sure that the limit took effect in the body and in the titles; two empty lists would
  // also agree.
  EXPECT_TRUE(left_out.count("the") && left_out.count("chapter"));

  const std::pair<const char*, Reference*> kinds[] = {
      {"words", &words}, {"subjects", &subjects}, {"titles", &titles}, {"authors", &author_keys}};
  for (const auto& [kind, reference] : kinds) {
    // With true, a key may stand again right after itself, and its postings are joined before the
    // comparison.
    qfmkdisc_test::DecodedIndex decoded = qfmkdisc_test::decode_index(dir, kind, true);
    EXPECT_EQ(decoded.postings, as_postings(*reference)) << kind;
  }
}

}  // namespace
