#pragma once
// Index files, the query lines and their document sets, and the terms handed on for highlighting.
#include <array>
#include <cstdint>
#include <string>

#include "search/index_files.h"
#include "search/search_types.h"

namespace qf {

inline constexpr int MAX_EXPANSIONS = 100;

// The keys that the query's wildcard words matched, each line's entries one run in table order.
struct ExpansionEntry {
  std::string key;
  int documents = 0;
  std::uint32_t postings_offset = 0;
};

struct ExpansionTable {
  int total = 0;
  std::array<int, MAX_QUERY_LINES> first{};
  std::array<int, MAX_QUERY_LINES> count{};
  std::array<ExpansionEntry, MAX_EXPANSIONS> entries{};
};

struct SearchState {
  SearchCriteria criteria;
  DocSet result_docs;
  TermList terms;
  HighlightGroups highlight_groups;

  IndexState index;
  std::array<DocSet, MAX_QUERY_LINES> line_docs{};
  DocSet line_result;
  DocSet word_set;
  ExpansionTable expansions;
  // Bytes of word positions the phrase check may hold at once; beyond it the line fails with
  // " Not enough memory " rather than take more.
  std::size_t phrase_memory_limit = 2u * 1024u * 1024u;
  int phrase_failure = 0;  // 10 when the phrase check last ran out of the memory allowed
};

}  // namespace qf
