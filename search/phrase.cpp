#include "search/phrase.h"

#include <algorithm>
#include <vector>

#include "search/docset_ops.h"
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

// The positions of the posting at `offset`, read in one piece through `raw`.
void read_positions(PostingsStream& in, std::uint32_t offset, int count, std::vector<int>& out,
                    std::vector<std::uint8_t>& raw) {
  const auto n = static_cast<std::size_t>(count);
  out.resize(n);
  raw.resize(2 * n);
  in.read_at(offset + 4, raw.data(), 2 * n);
  for (std::size_t i = 0; i < n; ++i) out[i] = raw[2 * i] | (raw[2 * i + 1] << 8);
}

// Working lists of the phrase test, kept from one document to the next.
struct PhraseScratch {
  std::vector<int> starts;
  std::vector<std::uint64_t> all, one;
  std::vector<std::uint8_t> raw;
};

// The first element not below v, searched from lo in steps that double: the element wanted
// is usually close to where the last search ended.
template <class It>
It gallop(It lo, It hi, int v) {
  if (lo == hi || *lo >= v) return lo;
  std::ptrdiff_t step = 1;
  while (step < hi - lo && lo[step] < v) {
    lo += step;
    step <<= 1;
  }
  const It end = step < hi - lo ? lo + step + 1 : hi;
  return std::lower_bound(lo + 1, end, v);
}

// Does the slot's document hold the words as a phrase? Word k (place holders counted) must
// stand k positions after word 0, for some occurrence of word 0. The possible starts come from
// the real word with the fewest occurrences (its positions less its place in the phrase); each
// other real word keeps the starts s where it stands at s + k, found by a galloping search, so
// the list only shrinks and the test ends as soon as it is empty. Where the possible starts
// span few words of bits, they are intersected as bit sets instead.
int phrase_in_document(std::array<std::vector<Slot>, MAX_LINE_WORDS>& slots, int slot, int n, const WordRecord* words,
                       PhraseScratch& scratch) {
  const auto at = static_cast<std::size_t>(slot);
  const int document = slots[0][at].document;
  int base = 0;
  for (int k = 1; k < n; ++k) {
    if (words[k].documents <= 0) continue;
    const Slot& sk = slots[static_cast<std::size_t>(k)][at];
    if (sk.document != document) return 0;  // the words' postings disagree: damaged lists hold no phrase
    if (sk.positions.size() < slots[static_cast<std::size_t>(base)][at].positions.size()) base = k;
  }
  // The starts that every real word allows lie between the latest first and the earliest
  // last of their positions less their places.
  int lo = -MAX_DOCUMENTS * 4, hi = 1 << 20;
  std::size_t listed = 0;
  for (int k = 0; k < n; ++k) {
    if (words[k].documents <= 0) continue;
    const std::vector<int>& P = slots[static_cast<std::size_t>(k)][at].positions;
    if (P.empty()) return 0;
    lo = std::max(lo, P.front() - k);
    hi = std::min(hi, P.back() - k);
    listed += P.size();
  }
  if (lo > hi) return 0;
  const auto span_words = static_cast<std::size_t>((hi - lo) / 64 + 1);
  if (span_words <= 4 * listed) {
    // A short span: the starts as bits, one list of them per word, and their intersection.
    std::vector<std::uint64_t>& all = scratch.all;
    std::vector<std::uint64_t>& one = scratch.one;
    all.assign(span_words, ~0ull);
    for (int k = 0; k < n; ++k) {
      if (words[k].documents <= 0) continue;
      one.assign(span_words, 0);
      for (int q : slots[static_cast<std::size_t>(k)][at].positions) {
        const int bit = q - k - lo;
        if (bit >= 0 && bit <= hi - lo) one[static_cast<std::size_t>(bit >> 6)] |= 1ull << (bit & 63);
      }
      std::uint64_t any = 0;
      for (std::size_t i = 0; i < span_words; ++i) any |= (all[i] &= one[i]);
      if (any == 0) return 0;
    }
    return 1;
  }
  std::vector<int>& starts = scratch.starts;
  starts = slots[static_cast<std::size_t>(base)][at].positions;
  for (int& q : starts) q -= base;
  for (int k = 0; k < n && !starts.empty(); ++k) {
    if (k == base || words[k].documents <= 0) continue;
    const std::vector<int>& P = slots[static_cast<std::size_t>(k)][at].positions;
    std::size_t kept = 0;
    auto from = P.begin();
    for (std::size_t is = 0; is < starts.size() && from != P.end(); ++is) {
      const int wanted = starts[is] + k;
      from = gallop(from, P.end(), wanted);
      if (from != P.end() && *from == wanted) starts[kept++] = starts[is];
    }
    starts.resize(kept);
  }
  return starts.empty() ? 0 : 1;
}

}  // namespace

int check_phrase(SearchState& s, int n, const WordRecord* words, DocSet& candidates) {
  std::array<PostingsStream, MAX_LINE_WORDS>& streams = s.index.word_streams;
  for (PostingsStream& st : streams) st.attach(s.index.dos, s.index.postings_a.handle());
  s.phrase_failure = 0;
  int left = count_documents(candidates);
  std::array<std::uint32_t, MAX_LINE_WORDS> read_at{};
  std::array<int, MAX_LINE_WORDS> postings_left{};
  for (int k = 0; k < n; ++k) {
    read_at[static_cast<std::size_t>(k)] = words[k].postings_offset;
    postings_left[static_cast<std::size_t>(k)] = words[k].documents;
  }

  std::vector<int> found;
  PhraseScratch scratch;
  std::array<std::vector<Slot>, MAX_LINE_WORDS> slots;
  for (auto& word_slots : slots) word_slots.resize(PHRASE_BATCH);
  // Once the found list is full no later document can join it: the check ends there.
  while (left > 0 && static_cast<int>(found.size()) < MAX_PHRASE_RESULTS) {
    std::size_t held = 0;
    int batch = PHRASE_BATCH;
    for (int k = 0; k < n; ++k) {
      if (words[k].documents <= 0) continue;
      const auto wk = static_cast<std::size_t>(k);
      PostingsStream& in = streams[wk];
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
          read_positions(in, read_at[wk], h.count, slot.positions, scratch.raw);
        }
        read_at[wk] += 4u + 2u * static_cast<std::uint32_t>(h.count);
        --postings_left[wk];
      }
      batch = std::min(batch, filled);
    }
    if (batch <= 0) break;
    left -= batch;
    for (int i = 0; i < batch; ++i) {
      const int r = phrase_in_document(slots, i, n, words, scratch);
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
  std::vector<std::uint8_t> raw;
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
        read_positions(*a.in, a.head_at, a.head.count, a_positions, raw);
        read_positions(*b.in, b.head_at, b.head.count, b_positions, raw);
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
