#include "search/phrase.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "search/docset_ops.h"

namespace qf {

namespace {

// The failure code of a batch whose positions would take more than the memory allowed; the
// line then reports " Not enough memory ".
constexpr int FAIL_OFFSET_LIST = 10;

struct Slot {
  int document = -1;
  std::vector<std::uint16_t> positions;
};

// Reads one posting's head at `offset`, and its positions when asked.
struct PostingHead {
  int document = 0;
  int count = 0;
};

PostingHead read_head(PostingsStream& in, std::uint32_t offset) {
  return {in.u16_at(offset), in.u16_at(offset + 2)};
}

// The positions of the posting at `offset`, read in one piece (little-endian on the disc).
void read_positions(PostingsStream& in, std::uint32_t offset, int count, std::vector<std::uint16_t>& out,
                    std::vector<std::uint8_t>& raw) {
  const auto n = static_cast<std::size_t>(count);
  out.resize(n);
  if constexpr (std::endian::native == std::endian::little) {
    in.read_at(offset + 4, out.data(), 2 * n);
  } else {
    raw.resize(2 * n);
    in.read_at(offset + 4, raw.data(), 2 * n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
  }
}

// Working lists of the phrase test, kept from one document to the next.
struct PhraseScratch {
  std::vector<int> starts;
  std::vector<std::uint64_t> bits;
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
// other real word, from the rarest on, keeps the starts s where it stands at s + k. The list
// only shrinks, and the test ends as soon as it is empty. A word with few positions, with
// positions spread over a wide span, or with many more positions than there are starts, is
// searched start by start; otherwise its positions are marked in a bit set over the span.
int phrase_in_document(std::array<std::vector<Slot>, MAX_LINE_WORDS>& slots, int slot, int n, const WordRecord* words,
                       PhraseScratch& scratch) {
  const auto at = static_cast<std::size_t>(slot);
  const int document = slots[0][at].document;
  std::array<int, MAX_LINE_WORDS> order{};
  int real = 0;
  int lo = -(1 << 20), hi = 1 << 20;
  for (int k = 0; k < n; ++k) {
    if (words[k].documents <= 0) continue;
    const Slot& sk = slots[static_cast<std::size_t>(k)][at];
    if (sk.document != document || sk.positions.empty()) return 0;  // damaged lists hold no phrase
    lo = std::max(lo, sk.positions.front() - k);
    hi = std::min(hi, sk.positions.back() - k);
    order[static_cast<std::size_t>(real++)] = k;
  }
  if (lo > hi) return 0;
  auto positions = [&](int k) -> const std::vector<std::uint16_t>& { return slots[static_cast<std::size_t>(k)][at].positions; };
  for (int i = 1; i < real; ++i)  // rarest first (at most six words)
    for (int j = i; j > 0 && positions(order[static_cast<std::size_t>(j)]).size() <
                                 positions(order[static_cast<std::size_t>(j - 1)]).size(); --j)
      std::swap(order[static_cast<std::size_t>(j)], order[static_cast<std::size_t>(j - 1)]);

  std::vector<int>& starts = scratch.starts;
  starts.clear();
  for (int q : positions(order[0]))
    if (q - order[0] >= lo && q - order[0] <= hi) starts.push_back(q - order[0]);
  const auto span_words = static_cast<std::size_t>((hi - lo) / 64 + 1);
  for (int r = 1; r < real && !starts.empty(); ++r) {
    const int k = order[static_cast<std::size_t>(r)];
    const std::vector<std::uint16_t>& P = positions(k);
    std::size_t kept = 0;
    if (P.size() < 32 || starts.size() * 16 < P.size() || span_words > 4 * P.size()) {
      auto from = P.begin();
      for (std::size_t is = 0; is < starts.size() && from != P.end(); ++is) {
        const int wanted = starts[is] + k;
        from = gallop(from, P.end(), wanted);
        if (from != P.end() && *from == wanted) starts[kept++] = starts[is];
      }
    } else {
      std::vector<std::uint64_t>& bits = scratch.bits;
      bits.assign(span_words, 0);
      for (int q : P) {
        const int bit = q - k - lo;
        if (bit >= 0 && bit <= hi - lo) bits[static_cast<std::size_t>(bit >> 6)] |= 1ull << (bit & 63);
      }
      for (int st : starts) {
        const int bit = st - lo;
        if ((bits[static_cast<std::size_t>(bit >> 6)] >> (bit & 63)) & 1) starts[kept++] = st;
      }
    }
    starts.resize(kept);
  }
  return starts.empty() ? 0 : 1;
}

}  // namespace

int check_phrase(IndexState& ix, PhraseLimits& limits, int n, const WordRecord* words, DocSet& candidates) {
  std::array<PostingsStream, MAX_LINE_WORDS>& streams = ix.word_streams;
  for (PostingsStream& st : streams) st.attach(ix.dos, ix.postings_a.handle());
  limits.failure = 0;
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
      const std::vector<PostingPlace>& places = ix.word_places[wk];
      const bool noted = static_cast<int>(places.size()) == words[k].documents &&
                         (places.empty() || places.front().offset == words[k].postings_offset);
      while (filled < PHRASE_BATCH && postings_left[wk] > 0) {
        // The postings passed when the line's sets were made are noted: only candidates are read.
        std::uint32_t at = read_at[wk];
        if (noted) {
          const PostingPlace& place = places[places.size() - static_cast<std::size_t>(postings_left[wk])];
          --postings_left[wk];
          if (!candidates.has(place.document)) continue;
          at = place.offset;
        }
        const PostingHead h = read_head(in, at);
        if (candidates.has(h.document)) {
          held += 2u * static_cast<std::size_t>(h.count);
          if (held > limits.memory_limit) {
            limits.failure = FAIL_OFFSET_LIST;
            candidates.clear();
            return -1;
          }
          Slot& slot = slots[wk][static_cast<std::size_t>(filled++)];
          slot.document = h.document;
          read_positions(in, at, h.count, slot.positions, scratch.raw);
        }
        if (!noted) {
          read_at[wk] += 4u + 2u * static_cast<std::uint32_t>(h.count);
          --postings_left[wk];
        }
      }
      batch = std::min(batch, filled);
    }
    if (batch <= 0) break;
    left -= batch;
    for (int i = 0; i < batch; ++i) {
      if (phrase_in_document(slots, i, n, words, scratch) == 1 && static_cast<int>(found.size()) < MAX_PHRASE_RESULTS)
        found.push_back(slots[0][static_cast<std::size_t>(i)].document);
    }
  }
  candidates.clear();
  for (int d : found) candidates.add(d);
  return 0;
}

void check_proximity(IndexState& ix, int n, const WordRecord* words, DocSet& candidates) {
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
  std::vector<std::uint16_t> a_positions, b_positions;
  std::vector<std::uint8_t> raw;
  for (int k = 0; k + 1 < n; ++k) {
    // A place holder has no postings: a pair that holds one has nothing to compare.
    if (words[k].documents <= 0 || words[k + 1].documents <= 0) continue;
    const int near = words[k].proximity;
    List a{&ix.postings_a, words[k].postings_offset, words[k].documents};
    List b{&ix.postings_b, words[k + 1].postings_offset, words[k + 1].documents};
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
