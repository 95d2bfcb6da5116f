#pragma once
// What the evaluation of one query line comes to: a number of documents, or the reason the
// line could not be searched and the word that reason concerns.
#include <string>

namespace qf {

enum class LineError {
  none,
  wildcard_phrase,      // a wildcard in a line of two or more words
  too_many_wildcards,   // two or more wildcard characters in the line
  bad_proximity,        // a bracket not closed right after its digits, or a value of 1000 or more
  excluded,             // the word is one the database refuses
  not_found,            // the word is not in the index
  too_many_expansions,  // the query's wildcard words matched 100 keys while this word was expanded
  no_memory,            // the phrase check would have held more positions than allowed
  key_too_short,        // a line of one character, which is never searched
};

struct LineResult {
  LineError error = LineError::none;
  int word = 0;   // 1-based: the word the error concerns (bad_proximity: the words taken, plus one)
  int count = 0;  // the line's documents, when there is no error

  static LineResult documents(int n) { return {LineError::none, 0, n}; }
  static LineResult failure(LineError e, int word = 0) { return {e, word, 0}; }
  bool failed() const { return error != LineError::none; }
  // A line that found documents (the search screen moves on after it).
  bool found() const { return !failed() && count > 0; }
  // "4", "not found 2", "bad proximity 1", ...: for tests and diagnostics.
  std::string describe() const;
  bool operator==(const LineResult&) const = default;
};

}  // namespace qf
