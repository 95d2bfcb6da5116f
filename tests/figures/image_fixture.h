#pragma once
// Hand-made picture files: a plain one from its pixels, and compressed ones from the symbols
// of their chunks under a fixed code of 4 bits a symbol.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace qf::test {

// The symbols the hand-made code knows; a run's length c + 1 can be 1, 2, 3, 4, 5, 6, 7, 8,
// 9, 16, 17, 64, 128, 129, 241 or 256.
inline constexpr std::array<std::uint8_t, 16> CODE_SYMBOLS = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                                              0x08, 0x0F, 0x10, 0x3F, 0x7F, 0x80, 0xF0, 0xFF};

// The ten header bytes and a palette whose entry i is (i, i, i) / 4.
inline std::string image_head(bool compressed) {
  std::string s = "TEST PICT";
  s.push_back(compressed ? '\x80' : '\0');
  for (int i = 0; i < 256; ++i) s.append(3, static_cast<char>(i / 4));
  return s;
}

inline void put_word(std::string& s, unsigned w) {
  s.push_back(static_cast<char>(w & 0xFF));
  s.push_back(static_cast<char>(w >> 8 & 0xFF));
}

inline std::string plain_image(const std::vector<std::uint8_t>& pixels) {
  return image_head(false) + std::string(pixels.begin(), pixels.end());
}

// The tree of the code: symbol k of CODE_SYMBOLS has the 4-bit code k, most significant bit
// first. Written as the decoder walks it: an inner node, its 1-subtree, then its 0-subtree.
inline void code_tree(std::vector<unsigned>& words, unsigned prefix, int depth) {
  if (depth == 4) {
    words.push_back(0x1000u | CODE_SYMBOLS[prefix]);
    return;
  }
  const std::size_t at = words.size();
  words.push_back(0);
  code_tree(words, prefix << 1 | 1, depth + 1);
  words[at] = static_cast<unsigned>(2 * (words.size() - at - 1));
  code_tree(words, prefix << 1, depth + 1);
}

inline unsigned code_of(std::uint8_t symbol) {
  for (unsigned k = 0; k < CODE_SYMBOLS.size(); ++k) {
    if (CODE_SYMBOLS[k] == symbol) return k;
  }
  throw std::logic_error("symbol outside the test code");
}

// A chunk: its length word and its code bytes.
inline std::string chunk(const std::vector<std::uint8_t>& symbols) {
  std::string bytes;
  for (std::size_t i = 0; i < symbols.size(); i += 2) {
    const unsigned hi = code_of(symbols[i]);
    const unsigned lo = i + 1 < symbols.size() ? code_of(symbols[i + 1]) : 0;
    bytes.push_back(static_cast<char>(hi << 4 | lo));
  }
  std::string s;
  put_word(s, static_cast<unsigned>(bytes.size()));
  return s + bytes;
}

// The symbols followed by enough runs of 256 repeats to fill any chunk (the last run is cut at
// the chunk's end, and the symbols after it are never read).
inline std::vector<std::uint8_t> filled(std::vector<std::uint8_t> symbols) {
  for (int i = 0; i < 161; ++i) {
    symbols.push_back(0x00);
    symbols.push_back(0xFF);
  }
  return symbols;
}

// Tree words followed by the given chunks (fewer than eight make a file cut short).
inline std::string compressed_image(const std::vector<std::vector<std::uint8_t>>& chunks) {
  std::vector<unsigned> tree;
  code_tree(tree, 0, 0);
  std::string s = image_head(true);
  put_word(s, static_cast<unsigned>(tree.size()));
  for (unsigned w : tree) put_word(s, w);
  for (const auto& c : chunks) s += chunk(c);
  return s;
}

}  // namespace qf::test
