#pragma once
// Hand-made index files for the search tests, written byte by byte from the layout of the
// dictionary and postings files (not with the disc builder), so that a misreading shared by
// the builder and the search cannot hide. Blocks are cut by the test, as it needs them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/program_fixture.h"

namespace qf::test {

struct FixturePosting {
  int document;
  std::vector<int> positions;
};

struct FixtureKey {
  std::string key;
  std::vector<FixturePosting> postings;
};

using FixtureBlocks = std::vector<std::vector<FixtureKey>>;

struct IndexBytes {
  std::string dictionary;
  std::string postings;
};

inline void put16(std::string& s, std::size_t at, unsigned v) {
  if (s.size() < at + 2) s.resize(at + 2, '\0');
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void append16(std::string& s, unsigned v) { put16(s, s.size(), v); }
inline void append32(std::string& s, std::uint32_t v) {
  append16(s, v & 0xFFFF);
  append16(s, v >> 16);
}

// key_width 0: as wide as the longest first key of a block. first_block: where the blocks
// begin (above 1 when the header runs on into later blocks). documents_override: a key whose
// documents field is written with another value (-1: none).
inline IndexBytes make_index(const FixtureBlocks& blocks, int key_width = 0, int first_block = 1) {
  IndexBytes out;
  std::vector<std::uint32_t> offsets;
  for (const auto& block : blocks)
    for (const FixtureKey& k : block) {
      offsets.push_back(static_cast<std::uint32_t>(out.postings.size()));
      for (const FixturePosting& p : k.postings) {
        append16(out.postings, static_cast<unsigned>(p.document));
        append16(out.postings, static_cast<unsigned>(p.positions.size()));
        for (int q : p.positions) append16(out.postings, static_cast<unsigned>(q));
      }
    }
  if (key_width == 0)
    for (const auto& block : blocks)
      if (!block.empty()) key_width = std::max<int>(key_width, static_cast<int>(block.front().key.size()));
  const int last_block = first_block + static_cast<int>(blocks.size()) - 1;
  std::string& d = out.dictionary;
  d.assign(static_cast<std::size_t>(first_block) * 2048, '\0');
  put16(d, 0, static_cast<unsigned>(first_block));
  put16(d, 2, static_cast<unsigned>(last_block));
  for (int c = 0; c < 26; ++c) {
    int at = last_block;
    for (int b = 0; b < static_cast<int>(blocks.size()); ++b) {
      bool found = false;
      for (const FixtureKey& k : blocks[static_cast<std::size_t>(b)])
        if (static_cast<unsigned char>(k.key[0]) >= 'a' + c) found = true;
      if (found) {
        at = first_block + b;
        break;
      }
    }
    put16(d, 4 + 2 * static_cast<std::size_t>(c), static_cast<unsigned>(at));
  }
  put16(d, 56, static_cast<unsigned>(blocks.size()));
  put16(d, 58, static_cast<unsigned>(key_width));
  std::size_t at = 60;
  for (const auto& block : blocks) {
    std::string bk = block.empty() ? std::string() : block.front().key.substr(0, static_cast<std::size_t>(key_width));
    bk.resize(static_cast<std::size_t>(key_width), '\0');
    if (d.size() < at + bk.size()) d.resize(at + bk.size(), '\0');
    d.replace(at, bk.size(), bk);
    at += bk.size();
  }
  std::size_t key_index = 0;
  for (const auto& block : blocks) {
    std::string b;
    std::string previous;
    for (const FixtureKey& k : block) {
      std::size_t shared = 0;
      while (shared < 15 && shared + 1 < k.key.size() && shared < previous.size() && previous[shared] == k.key[shared])
        ++shared;
      append16(b, static_cast<unsigned>((shared << 12) | (k.postings.size() & 0x0FFF)));
      append32(b, offsets[key_index++]);
      std::string suffix = k.key.substr(shared);
      suffix.back() = static_cast<char>(static_cast<unsigned char>(suffix.back()) | 0x80);
      b += suffix;
      previous = k.key;
    }
    if (b.size() > 2048) throw std::runtime_error("fixture block over 2048 bytes");
    b.resize(2048, '\0');
    d += b;
  }
  return out;
}

// A key held by the documents given, each at the positions given.
inline FixtureKey fk(std::string key, std::vector<FixturePosting> postings = {{0, {0}}}) {
  return {std::move(key), std::move(postings)};
}

// Writes the index into the fixture's drive C: as \DB\<stem>.idx and .mas.
inline void write_index(ProgramFixture& f, const IndexBytes& ix, const std::string& stem = "words") {
  f.home.write("DB/" + stem + ".idx", ix.dictionary);
  f.home.write("DB/" + stem + ".mas", ix.postings);
}

inline FixtureBlocks in_blocks(std::map<std::string, std::vector<FixturePosting>> keys, std::size_t per_block = 40) {
  FixtureBlocks blocks;
  for (auto& [key, postings] : keys) {
    if (blocks.empty() || blocks.back().size() == per_block) blocks.emplace_back();
    blocks.back().push_back(fk(key, postings));
  }
  return blocks;
}

// The words index of the search tests.
inline std::map<std::string, std::vector<FixturePosting>> word_keys() {
  std::map<std::string, std::vector<FixturePosting>> k;
  k["cat"] = {{1, {0, 10}}, {2, {5}}, {3, {0}}, {4, {3}}};
  k["sat"] = {{1, {1}}, {2, {7}}, {3, {2}}, {4, {1}}};
  k["cut"] = {{7, {0}}};
  k["cart"] = {{8, {0}}};
  k["ct"] = {{9, {0}}};
  k["the"] = {{5, {3, 4}}, {6, {3, 5}}};
  // 20 documents hold both; the phrase stands in the even ones (three batches of eight).
  for (int d = 10; d < 30; ++d) {
    k["alpha"].push_back({d, {100}});
    k["beta"].push_back({d, {d % 2 == 0 ? 101 : 150}});
  }
  for (int d = 100; d < 1200; ++d) {
    k["big"].push_back({d, {d % 50}});
    k["deal"].push_back({d, {d % 50 + 1}});
  }
  char buf[8];
  for (int i = 0; i < 99; ++i) {
    std::snprintf(buf, sizeof buf, "wa%02d", i);
    k[buf] = {{2000 + i, {0}}};
  }
  for (int i = 0; i < 60; ++i) {
    std::snprintf(buf, sizeof buf, "wb%02d", i);
    k[buf] = {{3000 + i, {0}}};
    std::snprintf(buf, sizeof buf, "wc%02d", i);
    k[buf] = {{4000 + i, {0}}};
  }
  return k;
}

}  // namespace qf::test
