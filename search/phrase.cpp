#include "search/phrase.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "format/little_endian.h"
#include "search/docset_ops.h"

namespace qf {

namespace {

// The failure code of a document whose positions would take more than the memory allowed; the
// line then reports " Not enough memory ".
constexpr int FAIL_OFFSET_LIST = 10;

// A posting's positions (little-endian on the disc) where they lie: in a postings page, or in
// a copy when the posting runs over the end of its page.
struct Positions {
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  int operator[](std::size_t i) const { return le16(bytes + 2 * i); }
  bool empty() const { return size == 0; }
  int front() const { return (*this)[0]; }
  int back() const { return (*this)[size - 1]; }
};

// The first index from `lo` whose position is not below v, searched in steps that double: the
// position wanted is usually close to where the last search ended.
std::size_t gallop(const Positions& p, std::size_t lo, int v) {
  const std::size_t hi = p.size;
  if (lo >= hi || p[lo] >= v) return lo;
  std::size_t step = 1;
  while (step < hi - lo && p[lo + step] < v) {
    lo += step;
    step <<= 1;
  }
  std::size_t first = lo + 1, last = std::min(hi, lo + step + 1);
  while (first < last) {
    const std::size_t mid = first + (last - first) / 2;
    if (p[mid] < v) first = mid + 1;
    else last = mid;
  }
  return first;
}

// Reads the positions of one word's posting per document: in place in the postings pages
// while they stay put, else copied into the word's own buffer.
class PositionReader {
 public:
  void share(PostingsPages& pages) { in_.share(pages); }
  PostingsStream& stream() { return in_; }
  // The positions of the posting at `offset`, `count` of them; copied when `copy` is set or
  // the posting leaves its page.
  Positions read(std::uint32_t offset, int count, bool copy) {
    const auto bytes = 2u * static_cast<std::uint32_t>(count);
    if (count <= 0) return {};
    if (!copy)
      if (const std::uint8_t* in_place = in_.view_at(offset + POSTING_HEAD_BYTES, bytes)) return {in_place, static_cast<std::size_t>(count)};
    copy_.resize(bytes);
    in_.read_at(offset + POSTING_HEAD_BYTES, copy_.data(), bytes);
    return {copy_.data(), static_cast<std::size_t>(count)};
  }

 private:
  PostingsStream in_;
  std::vector<std::uint8_t> copy_;
};

// Does the document hold the words as a phrase? Word k (place holders counted) must stand k
// positions after word 0, for some occurrence of word 0. The real word with the fewest
// positions there is walked; for each start they give, every other real word is searched
// forward from where its last search ended, so each list is passed over once at most. The
// others are asked in `rarest_first` order (the real words by their documents): a start fails
// most often on a rare word, and then the long lists are not searched.
bool phrase_in_document(const std::array<Positions, MAX_LINE_WORDS>& positions,
                        const std::array<int, MAX_LINE_WORDS>& rarest_first, int real) {
  int k0 = -1;
  for (int r = 0; r < real; ++r) {
    const int k = rarest_first[static_cast<std::size_t>(r)];
    const Positions& p = positions[static_cast<std::size_t>(k)];
    if (p.empty()) return false;  // damaged lists hold no phrase
    if (k0 < 0 || p.size < positions[static_cast<std::size_t>(k0)].size) k0 = k;
  }
  if (k0 < 0) return false;
  std::array<int, MAX_LINE_WORDS> others{};
  int other_count = 0;
  for (int r = 0; r < real; ++r) {
    const int k = rarest_first[static_cast<std::size_t>(r)];
    if (k != k0) others[static_cast<std::size_t>(other_count++)] = k;
  }

  std::array<std::size_t, MAX_LINE_WORDS> next{};
  const Positions& rare = positions[static_cast<std::size_t>(k0)];
  for (std::size_t i = 0; i < rare.size; ++i) {
    const int start = rare[i] - k0;
    bool all = true;
    for (int r = 0; r < other_count && all; ++r) {
      const int k = others[static_cast<std::size_t>(r)];
      const Positions& p = positions[static_cast<std::size_t>(k)];
      std::size_t& j = next[static_cast<std::size_t>(r)];
      j = gallop(p, j, start + k);
      if (j == p.size) return false;  // this word stands nowhere after: no later start holds
      all = p[j] == start + k;
    }
    if (all) return true;
  }
  return false;
}

// Each real word's noted places cover the candidates (the line's evaluation notes them while it
// narrows the candidates); a word without them has them noted here.
void note_places(IndexState& ix, int n, const WordRecord* words, const DocSet& candidates) {
  for (int k = 0; k < n; ++k) {
    std::vector<PostingPlace>& places = ix.word_places[static_cast<std::size_t>(k)];
    const bool noted = !places.empty() && places.front().offset >= words[k].postings_offset;
    if (words[k].documents <= 0 || noted) continue;
    DocSet mine = candidates;
    narrow_by_postings(ix, words[k].postings_offset, words[k].documents, mine, places, words[k].postings_end);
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
  std::array<PositionReader, MAX_LINE_WORDS> readers;
  for (int k = 0; k < n; ++k) {
    walks[static_cast<std::size_t>(k)].places = &ix.word_places[static_cast<std::size_t>(k)];
    readers[static_cast<std::size_t>(k)].share(ix.postings_pages);
  }
  std::array<Positions, MAX_LINE_WORDS> positions;
  std::array<int, MAX_LINE_WORDS> rarest_first{};
  int real = 0;
  for (int k = 0; k < n; ++k)
    if (words[k].documents > 0) rarest_first[static_cast<std::size_t>(real++)] = k;
  std::stable_sort(rarest_first.begin(), rarest_first.begin() + real,
                   [&](int a, int b) { return words[a].documents < words[b].documents; });
  std::vector<int> found;
  bool failed = false;
  for_each_document(candidates, [&](int d) {
    std::array<const PostingPlace*, MAX_LINE_WORDS> places{};
    std::size_t held = 0;
    for (int k = 0; k < n; ++k) {
      if (words[k].documents <= 0) continue;
      const PostingPlace* place = walks[static_cast<std::size_t>(k)].at(d);
      if (!place) return true;  // damaged postings: the word does not hold it after all
      places[static_cast<std::size_t>(k)] = place;
      held += 2u * readers[static_cast<std::size_t>(k)].stream().u16_at(place->offset + 2);
      if (held > limits.memory_limit) {
        failed = true;
        return false;
      }
    }
    // A page brought in for one word may take the room of another's: then the words are
    // read again, and copied when even that moves a page.
    for (int attempt = 0; attempt < 3; ++attempt) {
      const unsigned epoch = ix.postings_pages.epoch();
      for (int k = 0; k < n; ++k) {
        const PostingPlace* place = places[static_cast<std::size_t>(k)];
        if (!place) continue;
        PositionReader& reader = readers[static_cast<std::size_t>(k)];
        positions[static_cast<std::size_t>(k)] = reader.read(place->offset, reader.stream().u16_at(place->offset + 2), attempt == 2);
      }
      if (attempt == 2 || ix.postings_pages.epoch() == epoch) break;
    }
    if (phrase_in_document(positions, rarest_first, real)) found.push_back(d);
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
  PositionReader a_reader, b_reader;
  a_reader.share(ix.postings_pages);
  b_reader.share(ix.postings_pages);
  for (int k = 0; k + 1 < n; ++k) {
    // A place holder has no postings: a pair that holds one has nothing to compare.
    if (words[k].documents <= 0 || words[k + 1].documents <= 0) continue;
    const int near = words[k].proximity;
    PlaceWalk a{&ix.word_places[static_cast<std::size_t>(k)]};
    PlaceWalk b{&ix.word_places[static_cast<std::size_t>(k + 1)]};
    // Only the document in hand is taken out of the set, which the walk has already read past.
    for_each_document(candidates, [&](int d) {
      const PostingPlace* pa = a.at(d);
      const PostingPlace* pb = b.at(d);
      if (!pa || !pb) return true;  // a list that does not reach the document keeps it
      Positions a_positions, b_positions;
      for (int attempt = 0; attempt < 3; ++attempt) {
        const unsigned epoch = ix.postings_pages.epoch();
        a_positions = a_reader.read(pa->offset, a_reader.stream().u16_at(pa->offset + 2), attempt == 2);
        b_positions = b_reader.read(pb->offset, b_reader.stream().u16_at(pb->offset + 2), attempt == 2);
        if (attempt == 2 || ix.postings_pages.epoch() == epoch) break;
      }
      bool close = false;
      std::size_t i = 0, j = 0;
      while (i < a_positions.size && j < b_positions.size) {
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
