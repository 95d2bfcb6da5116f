#pragma once
// Narrowing a line's candidate documents by word positions: the words of a phrase standing
// one after another, or the neighbouring words of a proximity line standing near each other.
#include <cstddef>

#include "search/index_files.h"
#include "search/query_parse.h"
#include "search/search_types.h"

namespace qf {

inline constexpr int PHRASE_BATCH = 8;
inline constexpr int MAX_PHRASE_RESULTS = 1000;
inline constexpr int PROXIMITY_WINDOW_BYTES = 6144;

// What the phrase check may hold, and why it last gave up.
struct PhraseLimits {
  // Bytes of word positions held at once; beyond it the line fails with " Not enough memory "
  // rather than take more.
  std::size_t memory_limit = 2u * 1024u * 1024u;
  int failure = 0;  // 10 when the check last ran out of the memory allowed
};

// 0, or -1 when the positions would take more memory than allowed (the set is then empty).
int check_phrase(IndexState& ix, PhraseLimits& limits, int word_count, const WordRecord* words, DocSet& candidates);
void check_proximity(IndexState& ix, int word_count, const WordRecord* words, DocSet& candidates);

}  // namespace qf
