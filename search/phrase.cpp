#include "search/phrase.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "search/docset_ops.h"

namespace qf {

namespace {

// The failure code of a document whose positions would take more than the memory allowed; the
// line then reports " Not enough memory ".
constexpr int FAIL_OFFSET_LIST = 10;

using Positions = std::vector<std::uint16_t>;

// The positions of the posting at `offset` (little-endian on the disc), read in one piece.
void read_positions(PostingsStream& in, std::uint32_t offset, int count, Positions& out, std::vector<std::uint8_t>& raw) {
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

// Does the document hold the words as a phrase? Word k (place holders counted) must stand k
// positions after word 0, for some occurrence of word 0. The possible starts come from the
// real word with the fewest occurrences (its positions less its place in the phrase); each
// other real word, from the rarest on, keeps the starts s where it stands at s + k. The list
// only shrinks, and the test ends as soon as it is empty. A word with few positions, with
// positions spread over a wide span, or with many more positions than there are starts, is
// searched start by start; otherwise its positions are marked in a bit set over the span.
bool phrase_in_document(const std::array<Positions, MAX_LINE_WORDS>& positions, int n, const WordRecord* words,
                        PhraseScratch& scratch) {
  std::array<int, MAX_LINE_WORDS> order{};
  int real = 0;
  int lo = -(1 << 20), hi = 1 << 20;
  for (int k = 0; k < n; ++k) {
    if (words[k].documents <= 0) continue;
    const Positions& p = positions[static_cast<std::size_t>(k)];
    if (p.empty()) return false;  // damaged lists hold no phrase
    lo = std::max(lo, p.front() - k);
    hi = std::min(hi, p.back() - k);
    order[static_cast<std::size_t>(real++)] = k;
  }
  if (real == 0 || lo > hi) return false;
  auto at = [&](int k) -> const Positions& { return positions[static_cast<std::size_t>(k)]; };
  for (int i = 1; i < real; ++i)  // rarest first (at most six words)
    for (int j = i; j > 0 && at(order[static_cast<std::size_t>(j)]).size() < at(order[static_cast<std::size_t>(j - 1)]).size(); --j)
      std::swap(order[static_cast<std::size_t>(j)], order[static_cast<std::size_t>(j - 1)]);

  std::vector<int>& starts = scratch.starts;
  starts.clear();
  for (int q : at(order[0]))
    if (q - order[0] >= lo && q - order[0] <= hi) starts.push_back(q - order[0]);
  const auto span_words = static_cast<std::size_t>((hi - lo) / 64 + 1);
  for (int r = 1; r < real && !starts.empty(); ++r) {
    const int k = order[static_cast<std::size_t>(r)];
    const Positions& P = at(k);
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
  return !starts.empty();
}

// Each real word's noted places cover the candidates (the line's evaluation notes them while it
// narrows the candidates); a word without them has them noted here.
void note_places(IndexState& ix, int n, const WordRecord* words, const DocSet& candidates) {
  for (int k = 0; k < n; ++k) {
    std::vector<PostingPlace>& places = ix.word_places[static_cast<std::size_t>(k)];
    const bool noted = !places.empty() && places.front().offset >= words[k].postings_offset;
    if (words[k].documents <= 0 || noted) continue;
    DocSet mine = candidates;
    narrow_by_postings(ix, words[k].postings_offset, words[k].documents, mine, places);
  }
}

// Walks one word's noted places in step with the candidates, which come in document order.
struct PlaceWalk {
  const std::vector<PostingPlace>* places = nullptr;
  std::size_t next = 0;
  // Where the word's posting of document d begins, or nothing when the word does not hold it.
  const PostingPlace* at(int d) {
    while (next < places->size() && (*places)[next].document < d) ++next;
    return next < places->size() && (*places)[next].document == d ? &(*places)[next] : nullptr;
  }
};

}  // namespace

// Positions are read for the candidates alone, one document at a time, straight from where
// each word's posting of the document begins.
int check_phrase(IndexState& ix, PhraseLimits& limits, int n, const WordRecord* words, DocSet& candidates) {
  limits.failure = 0;
  note_places(ix, n, words, candidates);
  std::array<PlaceWalk, MAX_LINE_WORDS> walks;
  // A reader for each word, so that each stays on the page of its own list.
  std::array<PostingsStream, MAX_LINE_WORDS> streams;
  for (int k = 0; k < n; ++k) {
    walks[static_cast<std::size_t>(k)].places = &ix.word_places[static_cast<std::size_t>(k)];
    streams[static_cast<std::size_t>(k)].share(ix.postings_pages);
  }
  std::array<Positions, MAX_LINE_WORDS> positions;
  PhraseScratch scratch;
  std::vector<int> found;
  bool failed = false;
  for_each_document(candidates, [&](int d) {
    std::size_t held = 0;
    for (int k = 0; k < n; ++k) {
      if (words[k].documents <= 0) continue;
      const PostingPlace* place = walks[static_cast<std::size_t>(k)].at(d);
      if (!place) return true;  // damaged postings: the word does not hold it after all
      PostingsStream& in = streams[static_cast<std::size_t>(k)];
      const int count = in.u16_at(place->offset + 2);
      held += 2u * static_cast<std::size_t>(count);
      if (held > limits.memory_limit) {
        failed = true;
        return false;
      }
      read_positions(in, place->offset, count, positions[static_cast<std::size_t>(k)], scratch.raw);
    }
    if (phrase_in_document(positions, n, words, scratch)) found.push_back(d);
    // Once the found list is full no later document can join it: the check ends there.
    return static_cast<int>(found.size()) < MAX_PHRASE_RESULTS;
  });
  candidates.clear();
  if (failed) {
    limits.failure = FAIL_OFFSET_LIST;
    return -1;
  }
  for (int d : found) candidates.add(d);
  return 0;
}

void check_proximity(IndexState& ix, int n, const WordRecord* words, DocSet& candidates) {
  note_places(ix, n, words, candidates);
  Positions a_positions, b_positions;
  std::vector<std::uint8_t> raw;
  for (int k = 0; k + 1 < n; ++k) {
    // A place holder has no postings: a pair that holds one has nothing to compare.
    if (words[k].documents <= 0 || words[k + 1].documents <= 0) continue;
    const int near = words[k].proximity;
    PlaceWalk a{&ix.word_places[static_cast<std::size_t>(k)]};
    PlaceWalk b{&ix.word_places[static_cast<std::size_t>(k + 1)]};
    const DocSet snapshot = candidates;
    for_each_document(snapshot, [&](int d) {
      const PostingPlace* pa = a.at(d);
      const PostingPlace* pb = b.at(d);
      if (!pa || !pb) return true;  // a list that does not reach the document keeps it
      read_positions(ix.postings_a, pa->offset, ix.postings_a.u16_at(pa->offset + 2), a_positions, raw);
      read_positions(ix.postings_b, pb->offset, ix.postings_b.u16_at(pb->offset + 2), b_positions, raw);
      bool close = false;
      std::size_t i = 0, j = 0;
      while (i < a_positions.size() && j < b_positions.size()) {
        const int diff = b_positions[j] - a_positions[i];
        if (diff > near) {
          ++i;
        } else if (diff >= -near) {
          close = true;
          break;
        } else {
          ++j;
        }
      }
      if (!close) candidates.bytes[static_cast<std::size_t>(d >> 3)] &= static_cast<std::uint8_t>(~(1u << (d & 7)));
      return true;
    });
  }
}

}  // namespace qf
