#pragma once
// Narrowing a line's candidate documents by word positions: the words of a phrase standing
// one after another, or the neighbouring words of a proximity line standing near each other.
#include "search/query_parse.h"
#include "search/search_types.h"

namespace qf {

struct Program;
struct SearchState;

inline constexpr int PHRASE_BATCH = 8;
inline constexpr int MAX_PHRASE_RESULTS = 1000;
inline constexpr int PROXIMITY_WINDOW_BYTES = 6144;

// 0, or -1 when the positions would take more memory than allowed (the set is then empty).
// `line` places the " Searching " notice; a negative line shows none.
int check_phrase(Program& p, int word_count, const WordRecord* words, DocSet& candidates, int line);
int check_phrase(SearchState& s, int word_count, const WordRecord* words, DocSet& candidates);
void check_proximity(SearchState& s, int word_count, const WordRecord* words, DocSet& candidates);

}  // namespace qf
