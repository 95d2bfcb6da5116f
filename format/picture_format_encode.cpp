// Pictures as the disc builder writes them: compressed (the symbols of each chunk coded by a
// tree made for the picture) when that is smaller and within the format's limits, else plain.
#include <algorithm>
#include <queue>

#include "format/little_endian.h"
#include "format/picture_format.h"

namespace qf {
namespace {

void append_word(std::string& out, std::size_t value) {
  out.resize(out.size() + 2);
  put_le16(reinterpret_cast<std::uint8_t*>(out.data() + out.size() - 2), static_cast<unsigned>(value));
}

// The symbols of one chunk: XOR differences, and 00h / FFh runs with their lengths.
std::vector<std::uint8_t> chunk_symbols(const std::uint8_t* pixels, std::size_t count) {
  std::vector<std::uint8_t> out;
  // The decoder's accumulator starts each chunk at 0, so this one must too. Pixels 7, 7, 7 at the
  // start give 07h, then 00h 01h: one pixel and a run of two.
  std::uint8_t acc = 0;
  std::size_t i = 0;
  while (i < count) {
    const std::uint8_t d = pixels[i] ^ acc;
    if (d == 0x00 || d == 0xFF) {
      std::size_t run = 0;
      std::uint8_t a = acc;
      // The first pass matches by the choice of d, so run is at least 1 and run - 1 cannot wrap.
      // It stops at 256 because run - 1 has to fit in one byte; a longer run goes out as several.
      while (i + run < count && run < 256 && pixels[i + run] == (a ^ d)) {
        a ^= d;
        ++run;
      }
      out.push_back(d);
      out.push_back(static_cast<std::uint8_t>(run - 1));
      acc = a;
      i += run;
    } else {
      out.push_back(d);
      acc = pixels[i];
      ++i;
    }
  }
  return out;
}

// A node of the Huffman tree. The children are indexes into the node vector, so they stay good
// while it grows.
struct Node {
  std::size_t weight;
  int symbol;  // -1 for an inner node
  int one = -1;
  int zero = -1;
};

// Writes the subtree at `n` in the tree's word order; returns its size in words.
std::size_t serialise(const std::vector<Node>& nodes, int n, std::vector<std::uint16_t>& words,
                      std::array<std::string, 256>& codes, const std::string& prefix) {
  const Node& node = nodes[static_cast<std::size_t>(n)];
  if (node.symbol >= 0) {
    words.push_back(static_cast<std::uint16_t>(IMAGE_LEAF_LOW | node.symbol));
    codes[static_cast<std::size_t>(node.symbol)] = prefix;
    return 1;
  }
  const std::size_t at = words.size();
  // Holds the node's place until the size of its bit-1 subtree is known.
  words.push_back(0);
  const std::size_t one = serialise(nodes, node.one, words, codes, prefix + "1");
  // Twice the size of the bit-1 subtree, which the decoder halves to step over it: a lone leaf
  // gives 2, so the bit-0 child is at p + 2. 256 leaves make at most 511 words, so the value stays
  // at 1018 or below, clear of the leaves from 1000h up.
  words[at] = static_cast<std::uint16_t>(2 * one);
  const std::size_t zero = serialise(nodes, node.zero, words, codes, prefix + "0");
  return 1 + one + zero;
}

// Builds in `out` what follows the palette. All chunks become symbols first, because one tree
// serves all eight and its weights are counts over the whole picture. On false a format limit was
// passed, and `out` may hold a part of the stream.
bool compress(std::span<const std::uint8_t, IMAGE_PIXELS> pixels, std::string& out) {
  std::vector<std::vector<std::uint8_t>> chunks;
  std::array<std::size_t, 256> counts{};
  for (int c = 0; c < IMAGE_CHUNKS; ++c) {
    chunks.push_back(chunk_symbols(pixels.data() + static_cast<std::size_t>(c) * IMAGE_CHUNK_PIXELS, image_chunk_pixels(c)));
    // Run lengths are counted along with the differences, since the same tree codes both.
    for (std::uint8_t s : chunks.back()) ++counts[s];
  }
  std::vector<Node> nodes;
  using Item = std::pair<std::size_t, int>;  // weight, node
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
  for (int s = 0; s < 256; ++s) {
    if (counts[static_cast<std::size_t>(s)] == 0) continue;
    nodes.push_back({counts[static_cast<std::size_t>(s)], s});
    queue.push({nodes.back().weight, static_cast<int>(nodes.size() - 1)});
  }
  while (queue.size() < 2) {  // a tree needs an inner node above its leaves
    // A picture alternating 5 and 0 has only the symbol 05h. The added leaf needs another symbol,
    // or its code would replace the real one in `codes`.
    const int s = nodes.empty() || nodes.front().symbol != 1 ? 1 : 2;
    nodes.push_back({0, s});
    queue.push({0, static_cast<int>(nodes.size() - 1)});
  }
  // Joins the two lightest nodes until the root is left. Equal weights go by node index, so the
  // same pixels give the same tree.
  while (queue.size() > 1) {
    const Item a = queue.top();
    queue.pop();
    const Item b = queue.top();
    queue.pop();
    nodes.push_back({a.first + b.first, -1, a.second, b.second});
    queue.push({a.first + b.first, static_cast<int>(nodes.size() - 1)});
  }
  std::vector<std::uint16_t> words;
  std::array<std::string, 256> codes;
  serialise(nodes, queue.top().second, words, codes, "");
  if (words.size() > IMAGE_MAX_TREE_WORDS) return false;

  out.clear();
  append_word(out, words.size());
  for (std::uint16_t w : words) append_word(out, w);
  for (const auto& symbols : chunks) {
    std::string bytes;
    unsigned bits = 0;
    std::uint8_t current = 0;
    for (std::uint8_t s : symbols) {
      for (char bit : codes[s]) {
        current = static_cast<std::uint8_t>(current << 1 | (bit == '1' ? 1 : 0));
        if (++bits == 8) {
          bytes.push_back(static_cast<char>(current));
          bits = 0;
          current = 0;
        }
      }
    }
    // The decoder takes the top bit first, so leftover bits move up: 101 becomes A0h. The next
    // chunk starts on a fresh byte.
    if (bits > 0) bytes.push_back(static_cast<char>(current << (8 - bits)));
    if (bytes.size() > IMAGE_MAX_CHUNK_BYTES) return false;
    append_word(out, bytes.size());
    out += bytes;
  }
  return true;
}

}  // namespace

std::string encode_image(const ImagePalette& palette, std::span<const std::uint8_t, IMAGE_PIXELS> pixels) {
  std::string head(IMAGE_LABEL);
  head.push_back(0);
  head.append(reinterpret_cast<const char*>(palette.data()), palette.size());
  std::string data;
  if (compress(pixels, data) && data.size() < IMAGE_PIXELS) {
    std::string out = head;
    out[IMAGE_MARK_AT] = static_cast<char>(IMAGE_COMPRESSED_MARK);
    out += data;
    const DecodedImage check = decode_image(out);
    if (check.status == ImageStatus::ok && std::equal(pixels.begin(), pixels.end(), check.pixels.begin())) return out;
  }
  // `head` still has the plain mark, as only the copy in `out` was changed. This form is 10 + 768
  // + 307200 = 307978 bytes long.
  return head + std::string(reinterpret_cast<const char*>(pixels.data()), pixels.size());
}

}  // namespace qf
