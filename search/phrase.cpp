#include "search/phrase.h"

#include <algorithm>
#include <vector>

#include "shell/program.h"
#include "ui/screen.h"

namespace qf {

namespace {

// Failure codes of the phrase check; the line then reports " Not enough memory ".
constexpr int FAIL_OFFSET_LIST = 10;
constexpr int FAIL_EXACT_PHRASE = 15;

struct Slot {
  int document = -1;
  std::vector<int> positions;
};

// Reads one posting's head at `offset`, and its positions when asked.
struct PostingHead {
  int document = 0;
  int count = 0;
};

PostingHead read_head(PostingsStream& in, std::uint32_t offset) {
  return {in.u16_at(offset), in.u16_at(offset + 2)};
}

void read_positions(PostingsStream& in, std::uint32_t offset, int count, std::vector<int>& out) {
  out.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) out[static_cast<std::size_t>(i)] = in.u16_at(offset + 4 + 2u * static_cast<std::uint32_t>(i));
}

// Does the slot's document hold the words as a phrase? Word k (place holders counted) must
// stand k positions after word 0, for some occurrence of word 0.
int phrase_in_document(std::array<std::vector<Slot>, MAX_LINE_WORDS>& slots, int slot, int n, const WordRecord* words,
                       const std::array<int, MAX_LINE_WORDS>& distance, int gaps) {
  const int document = slots[0][static_cast<std::size_t>(slot)].document;
  for (int k = 1; k < n; ++k)
    if (words[k].documents > 0 && slots[static_cast<std::size_t>(k)][static_cast<std::size_t>(slot)].document != document)
      return 0;  // the words' postings disagree: damaged lists hold no phrase
  const std::vector<int>* base = &slots[0][static_cast<std::size_t>(slot)].positions;
  std::vector<int> starts;
  std::vector<int> hits;
  starts.reserve(base->size());
  hits.reserve(base->size());
  int cur = 0;
  bool first_after = true;
  for (int k = 1; k < n; ++k) {
    if (words[k].documents <= 0) continue;
    const std::vector<int>& P = slots[static_cast<std::size_t>(k)][static_cast<std::size_t>(slot)].positions;
    const int d = distance[static_cast<std::size_t>(cur)];
    std::size_t ip = 0, iq = 0;
    bool any = false;
    while (ip < P.size() && iq < base->size()) {
      const int p = P[ip];
      const int q = (*base)[iq];
      if (p - d < q) {
        ++ip;
      } else if (p - d == q) {
        if (first_after) {
          starts.push_back(q);
          hits.push_back(1);
          any = true;
        } else {
          const auto at = std::lower_bound(starts.begin(), starts.end(), p - k);
          if (at != starts.end() && *at == p - k) {
            ++hits[static_cast<std::size_t>(at - starts.begin())];
            any = true;
          }
        }
        ++ip;
        ++iq;
      } else {
        ++iq;
      }
    }
    if (!any) return 0;
    first_after = false;
    base = &P;
    cur = k;
  }
  const int needed = n - 1 - gaps;
  return std::any_of(hits.begin(), hits.end(), [&](int h) { return h == needed; }) ? 1 : 0;
}

}  // namespace

int check_phrase(SearchState& s, int n, const WordRecord* words, DocSet& candidates) {
  PostingsStream& in = s.index.postings_a;
  s.phrase_failure = 0;
  int left = candidates.count();
  std::array<std::uint32_t, MAX_LINE_WORDS> read_at{};
  std::array<int, MAX_LINE_WORDS> postings_left{};
  std::array<int, MAX_LINE_WORDS> distance{};
  int gaps = 0;
  for (int k = 0; k < n; ++k) {
    read_at[static_cast<std::size_t>(k)] = words[k].postings_offset;
    postings_left[static_cast<std::size_t>(k)] = words[k].documents;
    distance[static_cast<std::size_t>(k)] = 1;
    if (words[k].documents <= 0) ++gaps;
  }
  if (gaps > 0)
    for (int k = 0; k < n; ++k) {
      if (words[k].documents <= 0) continue;
      for (int j = k + 1; j < n && words[j].documents <= 0; ++j) ++distance[static_cast<std::size_t>(k)];
    }

  std::vector<int> found;
  std::array<std::vector<Slot>, MAX_LINE_WORDS> slots;
  for (auto& word_slots : slots) word_slots.resize(PHRASE_BATCH);
  while (left > 0) {
    std::size_t held = 0;
    int batch = PHRASE_BATCH;
    for (int k = 0; k < n; ++k) {
      if (words[k].documents <= 0) continue;
      const auto wk = static_cast<std::size_t>(k);
      int filled = 0;
      while (filled < PHRASE_BATCH && postings_left[wk] > 0) {
        const PostingHead h = read_head(in, read_at[wk]);
        if (candidates.has(h.document)) {
          held += 2u * static_cast<std::size_t>(h.count);
          if (held > s.phrase_memory_limit) {
            s.phrase_failure = FAIL_OFFSET_LIST;
            candidates.clear();
            return -1;
          }
          Slot& slot = slots[wk][static_cast<std::size_t>(filled++)];
          slot.document = h.document;
          read_positions(in, read_at[wk], h.count, slot.positions);
        }
        read_at[wk] += 4u + 2u * static_cast<std::uint32_t>(h.count);
        --postings_left[wk];
      }
      batch = std::min(batch, filled);
    }
    if (batch <= 0) break;
    left -= batch;
    for (int i = 0; i < batch; ++i) {
      const int r = phrase_in_document(slots, i, n, words, distance, gaps);
      if (r < 0) {
        s.phrase_failure = FAIL_EXACT_PHRASE;
        candidates.clear();
        return -1;
      }
      if (r == 1 && static_cast<int>(found.size()) < MAX_PHRASE_RESULTS) found.push_back(slots[0][static_cast<std::size_t>(i)].document);
    }
  }
  candidates.clear();
  for (int d : found) candidates.add(d);
  return 0;
}

int check_phrase(Program& p, int n, const WordRecord* words, DocSet& candidates, int line) {
  if (line >= 0) {
    fill_area(p, 4 + line, 58, 4 + line, 77, 0);
    put_string(p, 4 + line, 58, " Searching ", 159);
  }
  return check_phrase(p.search, n, words, candidates);
}

void check_proximity(SearchState& s, int n, const WordRecord* words, DocSet& candidates) {
  struct List {
    PostingsStream* in;
    std::uint32_t offset;
    int left;
    PostingHead head{-1, 0};
    std::uint32_t head_at = 0;
    bool advance() {
      if (left <= 0) {
        head.document = MAX_DOCUMENTS;
        return false;
      }
      if (head.document >= 0) offset += 4u + 2u * static_cast<std::uint32_t>(head.count);
      head_at = offset;
      head = read_head(*in, offset);
      --left;
      return true;
    }
  };
  std::vector<int> a_positions, b_positions;
  for (int k = 0; k + 1 < n; ++k) {
    // A place holder has no postings: a pair that holds one has nothing to compare.
    if (words[k].documents <= 0 || words[k + 1].documents <= 0) continue;
    const int near = words[k].proximity;
    List a{&s.index.postings_a, words[k].postings_offset, words[k].documents};
    List b{&s.index.postings_b, words[k + 1].postings_offset, words[k + 1].documents};
    a.advance();
    b.advance();
    const DocSet snapshot = candidates;
    for (int byte = 0; byte < MAX_DOCUMENTS / 8; ++byte) {
      std::uint8_t bits = snapshot.bytes[static_cast<std::size_t>(byte)];
      while (bits != 0) {
        const int bit = __builtin_ctz(bits);
        bits = static_cast<std::uint8_t>(bits & (bits - 1));
        const int d = byte * 8 + bit;
        while (a.head.document < d && a.advance()) {}
        while (b.head.document < d && b.advance()) {}
        if (a.head.document != d || b.head.document != d) continue;
        candidates.bytes[static_cast<std::size_t>(byte)] &= static_cast<std::uint8_t>(~(1u << bit));
        read_positions(*a.in, a.head_at, a.head.count, a_positions);
        read_positions(*b.in, b.head_at, b.head.count, b_positions);
        std::size_t i = 0, j = 0;
        while (i < a_positions.size() && j < b_positions.size()) {
          const int diff = b_positions[j] - a_positions[i];
          if (diff > near) {
            ++i;
          } else if (diff >= -near) {
            candidates.add(d);
            break;
          } else {
            ++j;
          }
        }
      }
    }
  }
}

}  // namespace qf
