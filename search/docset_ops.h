#pragma once
// Whole-set operations on DocSets, eight bytes at a time: counting, intersection, union and
// removal over the 2500 bytes of a set.
#include <bit>
#include <cstdint>
#include <cstring>

#include "search/search_types.h"

namespace qf {

// Bits set in a 64-bit word, by halving sums (no processor instruction is assumed).
inline int bits_in(std::uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}

inline int count_documents(const DocSet& set) {
  constexpr std::size_t WORDS = sizeof(set.bytes) / 8;
  int n = 0;
  for (std::size_t i = 0; i < WORDS; ++i) {
    std::uint64_t w;
    std::memcpy(&w, set.bytes.data() + i * 8, 8);
    if (w != 0) n += bits_in(w);
  }
  for (std::size_t i = WORDS * 8; i < set.bytes.size(); ++i) n += bits_in(set.bytes[i]);
  return n;
}

// The highest document of the set, or -1 when it is empty.
inline int last_document(const DocSet& set) {
  constexpr std::size_t WORDS = sizeof(set.bytes) / 8;
  for (std::size_t i = set.bytes.size(); i > WORDS * 8; --i)
    if (set.bytes[i - 1] != 0) return static_cast<int>(i - 1) * 8 + 7 - std::countl_zero(set.bytes[i - 1]);
  for (std::size_t i = WORDS; i > 0; --i) {
    std::uint64_t w;
    std::memcpy(&w, set.bytes.data() + (i - 1) * 8, 8);
    if (w != 0) return static_cast<int>(i * 64) - 1 - std::countl_zero(w);
  }
  return -1;
}

// Calls on(d) for each document of the set in ascending order, while it returns true.
template <class OnDocument>
void for_each_document(const DocSet& set, OnDocument&& on) {
  constexpr std::size_t WORDS = sizeof(set.bytes) / 8;
  for (std::size_t i = 0; i < WORDS; ++i) {
    std::uint64_t w;
    std::memcpy(&w, set.bytes.data() + i * 8, 8);
    while (w != 0) {
      const int bit = std::countr_zero(w);
      w &= w - 1;
      if (!on(static_cast<int>(i * 64) + bit)) return;
    }
  }
  for (std::size_t i = WORDS * 8; i < set.bytes.size(); ++i) {
    unsigned b = set.bytes[i];
    while (b != 0) {
      const int bit = std::countr_zero(b);
      b &= b - 1;
      if (!on(static_cast<int>(i) * 8 + bit)) return;
    }
  }
}

// Takes the documents from `first` up to (not including) `end` out of the set.
inline void remove_documents(DocSet& set, int first, int end) {
  first = first < 0 ? 0 : first;
  end = end > MAX_DOCUMENTS ? MAX_DOCUMENTS : end;
  if (first >= end) return;
  const auto lo = static_cast<std::size_t>(first >> 3), hi = static_cast<std::size_t>((end - 1) >> 3);
  const auto low_mask = static_cast<std::uint8_t>(0xFFu << (first & 7));
  const auto high_mask = static_cast<std::uint8_t>(0xFFu >> (7 - ((end - 1) & 7)));
  if (lo == hi) {
    set.bytes[lo] &= static_cast<std::uint8_t>(~(low_mask & high_mask));
    return;
  }
  set.bytes[lo] &= static_cast<std::uint8_t>(~low_mask);
  if (hi > lo + 1) std::memset(set.bytes.data() + lo + 1, 0, hi - lo - 1);
  set.bytes[hi] &= static_cast<std::uint8_t>(~high_mask);
}

enum class SetOp { intersect, unite, remove };

inline void combine_sets(DocSet& into, const DocSet& other, SetOp op) {
  constexpr std::size_t WORDS = sizeof(into.bytes) / 8;
  auto apply = [op](std::uint64_t a, std::uint64_t b) {
    return op == SetOp::intersect ? (a & b) : op == SetOp::unite ? (a | b) : (a & ~b);
  };
  for (std::size_t i = 0; i < WORDS; ++i) {
    std::uint64_t a, b;
    std::memcpy(&a, into.bytes.data() + i * 8, 8);
    std::memcpy(&b, other.bytes.data() + i * 8, 8);
    a = apply(a, b);
    std::memcpy(into.bytes.data() + i * 8, &a, 8);
  }
  for (std::size_t i = WORDS * 8; i < into.bytes.size(); ++i)
    into.bytes[i] = static_cast<std::uint8_t>(apply(into.bytes[i], other.bytes[i]));
}

}  // namespace qf
