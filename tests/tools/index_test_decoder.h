// A small decoder of the index files, written from their byte layout and sharing nothing with
// the writer, so that a misreading of the layout in the writer shows up here.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace qfmkdisc_test {

inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline unsigned u16_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<unsigned>(b.at(at) | (b.at(at + 1) << 8));
}

inline std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(u16_at(b, at)) | (static_cast<std::uint32_t>(u16_at(b, at + 2)) << 16);
}

struct Posting {
  unsigned document;
  std::vector<unsigned> positions;
  bool operator==(const Posting&) const = default;
};

inline void PrintTo(const Posting& p, std::ostream* os) {
  *os << "{document " << p.document << " at";
  for (unsigned q : p.positions) *os << ' ' << q;
  *os << '}';
}

struct DecodedEntry {
  std::string key;
  unsigned shared;
  unsigned documents;
  std::uint32_t postings_offset;
  unsigned block;
};

struct DecodedIndex {
  unsigned first_block = 0, last_block = 0, key_count = 0, key_width = 0;
  std::array<unsigned, 26> letter_blocks{};
  std::vector<std::string> block_keys;        // key_width bytes each
  std::vector<DecodedEntry> entries;          // in file order
  std::vector<std::size_t> block_key_bytes;   // full key bytes of each block
  std::vector<std::size_t> block_entries;     // entries of each block
  std::vector<std::size_t> block_begin;       // index of each block's first entry
  std::map<std::string, std::vector<Posting>> postings;
  std::size_t dictionary_size = 0;

  const DecodedEntry* find(const std::string& key) const {
    for (const DecodedEntry& e : entries)
      if (e.key == key) return &e;
    return nullptr;
  }
  std::vector<std::string> keys() const {
    std::vector<std::string> out;
    for (const DecodedEntry& e : entries) out.push_back(e.key);
    return out;
  }
};

// Decodes <dir>/<kind>.idx and .mas, checking the layout's rules as it goes. Keys ascend
// strictly, except that `repeats` lets a key stand again right after itself.
inline DecodedIndex decode_index(const std::filesystem::path& dir, const std::string& kind,
                                 bool repeats = false) {
  constexpr std::size_t BLOCK = 2048;
  DecodedIndex d;
  std::vector<std::uint8_t> idx = read_bytes(dir / (kind + ".idx"));
  std::vector<std::uint8_t> mas = read_bytes(dir / (kind + ".mas"));
  d.dictionary_size = idx.size();
  if (idx.size() < BLOCK) {
    ADD_FAILURE() << kind << ".idx is shorter than one block";
    return d;
  }
  d.first_block = u16_at(idx, 0);
  d.last_block = u16_at(idx, 2);
  for (std::size_t i = 0; i < 26; ++i) d.letter_blocks[i] = u16_at(idx, 4 + 2 * i);
  d.key_count = u16_at(idx, 56);
  d.key_width = u16_at(idx, 58);
  EXPECT_GE(d.first_block, 1u);
  EXPECT_GE(d.last_block, d.first_block);
  EXPECT_LE(d.key_count * d.key_width, 6100u);
  EXPECT_LE(60 + d.key_count * d.key_width, d.first_block * BLOCK) << "block-key table overlaps the blocks";
  EXPECT_EQ(d.key_count, d.last_block - d.first_block + 1);
  EXPECT_EQ(idx.size(), (d.last_block + 1) * BLOCK);
  for (unsigned i = 0; i < d.key_count; ++i)
    d.block_keys.emplace_back(reinterpret_cast<const char*>(idx.data()) + 60 + i * d.key_width, d.key_width);

  for (unsigned b = d.first_block; b <= d.last_block && (b + 1) * BLOCK <= idx.size(); ++b) {
    std::size_t at = b * BLOCK, end = at + BLOCK;
    std::string previous;
    std::size_t count = 0, key_bytes = 0;
    d.block_begin.push_back(d.entries.size());
    while (at + 2 <= end) {
      unsigned head = u16_at(idx, at);
      if (head == 0) break;
      EXPECT_LE(at + 7, end) << "entry runs past block " << b;
      DecodedEntry e{};
      e.shared = head >> 12;
      e.documents = head & 0x0FFF;
      e.postings_offset = u32_at(idx, at + 2);
      e.block = b;
      at += 6;
      if (count == 0) {
        EXPECT_EQ(e.shared, 0u) << "first key of block " << b << " shares";
      }
      EXPECT_LE(e.shared, previous.size());
      e.key = previous.substr(0, e.shared);
      for (;;) {
        if (at >= end) {
          ADD_FAILURE() << "key runs past block " << b;
          break;
        }
        std::uint8_t c = idx[at++];
        e.key += static_cast<char>(c & 0x7F);
        if (c & 0x80) break;
      }
      EXPECT_LT(e.shared, e.key.size());
      EXPECT_LE(e.key.size(), 30u);
      if (!d.entries.empty()) {
        if (repeats) {
          EXPECT_LE(d.entries.back().key, e.key) << "keys out of order";
        } else {
          EXPECT_LT(d.entries.back().key, e.key) << "keys out of order";
        }
      }
      previous = e.key;
      key_bytes += e.key.size();
      ++count;
      d.entries.push_back(e);
    }
    d.block_entries.push_back(count);
    d.block_key_bytes.push_back(key_bytes);
  }

  for (const DecodedEntry& e : d.entries) {
    std::vector<Posting> list;
    std::size_t at = e.postings_offset;
    for (unsigned i = 0; i < e.documents; ++i) {
      if (at + 4 > mas.size()) {
        ADD_FAILURE() << "postings of " << e.key << " run past the file";
        break;
      }
      Posting p{u16_at(mas, at), {}};
      unsigned n = u16_at(mas, at + 2);
      at += 4;
      for (unsigned j = 0; j < n && at + 2 <= mas.size(); ++j, at += 2) p.positions.push_back(u16_at(mas, at));
      if (!list.empty()) {
        EXPECT_LT(list.back().document, p.document) << "postings of " << e.key;
      }
      list.push_back(p);
    }
    std::vector<Posting>& all = d.postings[e.key];  // a repeated key continues the list
    all.insert(all.end(), list.begin(), list.end());
  }
  return d;
}

// The search's estimate of the block that may hold `name` (the block before the first block
// whose key does not sort below the name), computed from the header alone.
inline unsigned estimate_block(const DecodedIndex& d, const std::string& name) {
  if (name.empty() || name.size() > 30) return 0;
  unsigned char first = static_cast<unsigned char>(name[0]);
  bool letter = first >= 'a' && first <= 'z';
  unsigned b = letter ? d.letter_blocks[first - 'a'] : d.first_block;
  if (name.size() == 1 || !letter) return b;
  std::size_t w = std::min<std::size_t>(d.key_width, name.size());
  if (w < 1) return d.first_block;
  std::size_t i = b - d.first_block;
  while (i < d.key_count && d.block_keys[i].compare(0, w, name, 0, w) < 0) ++i;
  return i > 0 ? d.first_block + static_cast<unsigned>(i) - 1 : d.first_block;
}

}  // namespace qfmkdisc_test

namespace qfmkdisc_test {

// The search's lookup of a word (or of a wildcard's fixed part), played on the decoded index:
// estimate a block, hold it in a window of at most two neighbouring blocks, look for the first
// key that equals the name, begins with it or sorts after it, and move the window by a block at
// most three times. Returns the key the lookup stops on, or "" when it gives up.
class SearchLookup {
 public:
  explicit SearchLookup(const DecodedIndex& index) : d_(index) {}

  std::string lookup(const std::string& name) {
    block_a_ = block_b_ = 0;
    unsigned block = estimate_block(d_, name);
    load(block);
    int r = find(name);
    for (int tries = 0; r != 0 && tries < 3; ++tries) {
      block = static_cast<unsigned>(static_cast<int>(block) + r);
      load(block);
      r = find(name);
    }
    return r == 0 ? cursor_key_ : "";
  }

 private:
  void load(unsigned b) {
    if (b < d_.first_block || b > d_.last_block || b == block_a_ || b == block_b_) return;
    if (block_a_ < 1 || b + 1 < block_a_ || (block_b_ == 0 && b > block_a_ + 1) || b > block_a_ + 2) {
      block_a_ = b, block_b_ = 0;
    } else if (b == block_a_ + 1) {
      block_b_ = b;
    } else if (b == block_a_ + 2) {
      block_a_ = block_b_, block_b_ = b;
    } else {  // b == block_a_ - 1
      block_b_ = block_a_, block_a_ = b;
    }
  }

  int find(const std::string& name) {
    std::vector<const std::string*> keys;
    std::size_t text = 0;
    for (unsigned b : {block_a_, block_b_}) {
      if (b == 0) continue;
      std::size_t i = b - d_.first_block;
      std::size_t end = i + 1 < d_.block_begin.size() ? d_.block_begin[i + 1] : d_.entries.size();
      for (std::size_t e = d_.block_begin[i]; e < end; ++e) {
        keys.push_back(&d_.entries[e].key);
        text += d_.entries[e].key.size();
      }
    }
    std::size_t len = name.size(), passed = 0;
    if (len < 1 || len > 30) return -1;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::string& k = *keys[i];
      std::size_t m = std::min(len, k.size());
      int r = name.compare(0, m, k, 0, m);
      if (r < 0) {
        if (i == 0) return -1;
        cursor_key_ = k;
        return 0;
      }
      if (r == 0 && k.size() >= len) {
        cursor_key_ = k;
        return 0;
      }
      passed += k.size();
      if (text - passed < len) return 1;
    }
    return 1;
  }

  const DecodedIndex& d_;
  unsigned block_a_ = 0, block_b_ = 0;
  std::string cursor_key_;
};

}  // namespace qfmkdisc_test
