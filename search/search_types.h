#pragma once
// The result of a search as the rest of the program sees it: the documents found, the query
// lines (printed at the head of a printout) and the words handed on to the viewer.
#include <array>
#include <bit>
#include <cstdint>
#include <string>

#include "format/disc_layout.h"

namespace qf {

inline constexpr int MAX_QUERY_LINES = 7;
inline constexpr int MAX_LINE_WORDS = 6;
inline constexpr int MAX_TERMS = 42;
inline constexpr int TERM_POOL_SIZE = 1600;

// One bit per DocumentNumber: document d is bit d mod 8 of byte d div 8, as on the disc.
struct DocSet {
  std::array<std::uint8_t, MAX_DOCUMENTS / 8> bytes{};
  bool has(int d) const { return d >= 0 && d < MAX_DOCUMENTS && (bytes[static_cast<std::size_t>(d >> 3)] >> (d & 7)) & 1; }
  void add(int d) {
    if (d >= 0 && d < MAX_DOCUMENTS) bytes[static_cast<std::size_t>(d >> 3)] |= static_cast<std::uint8_t>(1u << (d & 7));
  }
  void clear() { bytes.fill(0); }
  int count() const {
    int n = 0;
    for (std::uint8_t b : bytes) n += std::popcount(b);
    return n;
  }
};

// The four indexes of a database, in the order of the Search and Browse menus' rows.
enum class IndexKind { words = 0, authors = 1, subjects = 2, titles = 3 };
inline constexpr int INDEX_KINDS = 4;

// How a query line joins the lines above it. The enumerators are the operator words (lower-case
// `and`, `or` and `not` are C++'s own); NONE marks a line not in use.
enum class QueryOperator { AND = 0, OR = 1, NOT = 2, OFF = 3, NONE = 4 };
using QueryOperators = std::array<QueryOperator, MAX_QUERY_LINES>;

// The operator after `op` as the space bar turns them: AND, OR, NOT, OFF and round again.
constexpr QueryOperator next_operator(QueryOperator op) {
  return static_cast<QueryOperator>((static_cast<int>(op) + 1) % 4);
}

struct SearchCriteria {
  std::array<std::string, MAX_QUERY_LINES> lines;  // as typed, lower case, at most 30 characters
  QueryOperators operators{QueryOperator::OFF,  QueryOperator::NONE, QueryOperator::NONE, QueryOperator::NONE,
                           QueryOperator::NONE, QueryOperator::NONE, QueryOperator::NONE};
};

struct HighlightGroup {
  int term_count = 0;  // 0-6
  int bracket = 0;     // 1: the terms are marked one by one; 0: they form a phrase
  std::array<std::string, MAX_LINE_WORDS> terms;  // each at most 30 characters
};

struct HighlightGroups {
  int count = 0;
  std::array<HighlightGroup, MAX_QUERY_LINES> groups;
};

// Words handed from a search or an index choice through the title list to the viewer. A
// search's list carries the groups its lines make; an index choice hands on one key alone.
struct TermList {
  int count = 0;
  std::array<std::string, MAX_TERMS> terms;
  bool has_groups = false;  // the viewer marks the groups (else the first term, if it is alone)
  HighlightGroups groups;
};

}  // namespace qf
