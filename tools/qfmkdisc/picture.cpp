/*
 * Turns a netpbm picture into a figure of fixed size with at most 256 colours, and a figure into
 * file bytes and back. read_netpbm yields 8-bit RGB, fit_picture scales it, centres it on black
 * and chooses a palette of 6-bit colours, and scf_bytes writes header, palette and pixels.
 * compress makes run symbols chunk by chunk and one prefix code for all chunks. Its result is used
 * only if it is smaller than the plain pixels and decode_scf gives the same pixels back, so
 * compress and decode_scf must change together.
 */
#include "tools/qfmkdisc/picture.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <queue>
#include <unordered_map>

namespace qfmkdisc {
namespace {

constexpr std::size_t HEADER_SIZE = 10;
constexpr std::size_t PALETTE_SIZE = 768;
constexpr std::size_t DATA_OFFSET = HEADER_SIZE + PALETTE_SIZE;
constexpr std::size_t PIXELS = FIGURE_WIDTH * FIGURE_HEIGHT;
constexpr std::uint8_t COMPRESSED = 0x80;
constexpr unsigned CHUNKS = 8;
constexpr std::size_t CHUNK_PIXELS = 40960;  // 64 rows; the last chunk holds 32
constexpr std::size_t MAX_TREE_WORDS = 2000;
constexpr std::size_t MAX_CHUNK_BYTES = 61536;
// Marks a tree word as a leaf, with the symbol in the low byte. An inner word stays below it: 256
// leaves make at most 511 words, so the largest offset is 2 * 509 = 1018.
constexpr std::uint16_t LEAF = 0x1000;

// The last chunk takes what seven full ones leave: 307200 - 286720 = 20480 pixels.
std::size_t chunk_pixels(unsigned chunk) { return chunk + 1 < CHUNKS ? CHUNK_PIXELS : PIXELS - 7 * CHUNK_PIXELS; }

void put_u16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

// Low byte first, as put_u16 writes it. The caller must have checked that both bytes are there.
std::uint16_t get_u16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}

// netpbm header tokens: blanks and # comments between them.
bool next_token(const std::string& s, std::size_t& pos, unsigned long& value) {
  while (pos < s.size()) {
    if (s[pos] == '#') {
      while (pos < s.size() && s[pos] != '\n') ++pos;
    } else if (std::isspace(static_cast<unsigned char>(s[pos]))) {
      ++pos;
    } else {
      break;
    }
  }
  if (pos >= s.size() || !std::isdigit(static_cast<unsigned char>(s[pos]))) return false;
  value = 0;
  // Stops on the byte after the last digit, which read_netpbm relies on to find binary samples.
  // The limit is tested at each digit, so a long row of digits cannot overflow value.
  while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) {
    value = value * 10 + static_cast<unsigned long>(s[pos] - '0');
    if (value > 1000000) return false;
    ++pos;
  }
  return true;
}

// The symbols of one chunk: XOR differences, and 00h / FFh runs with their lengths.
std::vector<std::uint8_t> chunk_symbols(const std::uint8_t* pixels, std::size_t count) {
  std::vector<std::uint8_t> out;
  std::uint8_t acc = 0;
  std::size_t i = 0;
  while (i < count) {
    const std::uint8_t d = pixels[i] ^ acc;
    if (d == 0x00 || d == 0xFF) {
      std::size_t run = 0;
      std::uint8_t a = acc;
      // A run of 00h repeats the pixel, a run of FFh flips all its bits each time: after 05, the
      // pixels FA 05 FA become FF 02. The first pass always matches, so run is at least 1 and run
      // - 1 fits a byte for runs up to 256.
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
    words.push_back(static_cast<std::uint16_t>(LEAF | node.symbol));
    codes[static_cast<std::size_t>(node.symbol)] = prefix;
    return 1;
  }
  const std::size_t at = words.size();
  words.push_back(0);
  const std::size_t one = serialise(nodes, node.one, words, codes, prefix + "1");
  // Filled in late because the size of the "1" subtree is known only now. It is a byte offset
  // counted from the next word: a single leaf there gives 2, and the "0" branch lies two words
  // after this one.
  words[at] = static_cast<std::uint16_t>(2 * one);
  const std::size_t zero = serialise(nodes, node.zero, words, codes, prefix + "0");
  return 1 + one + zero;
}

bool compress(const Figure& figure, std::string& out) {
  std::vector<std::vector<std::uint8_t>> chunks;
  std::array<std::size_t, 256> counts{};
  for (unsigned c = 0; c < CHUNKS; ++c) {
    chunks.push_back(chunk_symbols(figure.pixels.data() + c * CHUNK_PIXELS, chunk_pixels(c)));
    // Run lengths are counted like differences, since both are written with the same code.
    for (std::uint8_t s : chunks.back()) ++counts[s];
  }
  std::vector<Node> nodes;
  using Item = std::pair<std::size_t, int>;  // weight, node
  // Lightest first; equal weights go by node number, so the same picture always gives the same
  // tree.
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
  for (int s = 0; s < 256; ++s) {
    if (counts[static_cast<std::size_t>(s)] == 0) continue;
    nodes.push_back({counts[static_cast<std::size_t>(s)], s});
    queue.push({nodes.back().weight, static_cast<int>(nodes.size() - 1)});
  }
  while (queue.size() < 2) {  // a tree needs an inner node above its leaves
    // The filler has weight 0 and must differ from the symbol already there: if that is 1, the
    // filler is 2.
    const int s = nodes.empty() || nodes.front().symbol != 1 ? 1 : 2;
    nodes.push_back({0, s});
    queue.push({0, static_cast<int>(nodes.size() - 1)});
  }
  while (queue.size() > 1) {
    const Item a = queue.top();
    queue.pop();
    const Item b = queue.top();
    queue.pop();
    // Joins the two lightest nodes, the lighter one on the "1" branch. The last node left in the
    // queue is the root.
    nodes.push_back({a.first + b.first, -1, a.second, b.second});
    queue.push({a.first + b.first, static_cast<int>(nodes.size() - 1)});
  }
  std::vector<std::uint16_t> words;
  std::array<std::string, 256> codes;
  serialise(nodes, queue.top().second, words, codes, "");
  if (words.size() > MAX_TREE_WORDS) return false;

  out.clear();
  put_u16(out, static_cast<std::uint16_t>(words.size()));
  for (std::uint16_t w : words) put_u16(out, w);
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
    // Each chunk ends on a whole byte, its last bits moved to the top: a rest of 101 is written as
    // A0h. The size limit below also keeps the length within its 16-bit field.
    if (bits > 0) bytes.push_back(static_cast<char>(current << (8 - bits)));
    if (bytes.size() > MAX_CHUNK_BYTES) return false;
    put_u16(out, static_cast<std::uint16_t>(bytes.size()));
    out += bytes;
  }
  return true;
}

}  // namespace

bool read_netpbm(const std::string& bytes, Picture& picture, std::string& error) {
  if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '2' && bytes[1] != '3' && bytes[1] != '5' && bytes[1] != '6')) {
    error = "is not a netpbm picture (P2, P3, P5 or P6)";
    return false;
  }
  const bool colour = bytes[1] == '3' || bytes[1] == '6';
  const bool text = bytes[1] == '2' || bytes[1] == '3';
  std::size_t pos = 2;
  unsigned long width = 0;
  unsigned long height = 0;
  unsigned long maxval = 0;
  if (!next_token(bytes, pos, width) || !next_token(bytes, pos, height) || !next_token(bytes, pos, maxval) ||
      width == 0 || height == 0 || maxval == 0 || maxval > 65535 || width * height > 16000000) {
    error = "has a damaged netpbm header";
    return false;
  }
  const std::size_t samples = width * height * (colour ? 3 : 1);
  std::vector<unsigned long> values(samples);
  if (text) {
    for (std::size_t i = 0; i < samples; ++i) {
      // A text sample above maxval is refused, while a binary one is cut to maxval further down.
      if (!next_token(bytes, pos, values[i]) || values[i] > maxval) {
        error = "ends before its last pixel";
        return false;
      }
    }
  } else {
    ++pos;  // the single blank after the header
    const std::size_t width_bytes = maxval > 255 ? 2 : 1;
    if (bytes.size() < pos + samples * width_bytes) {
      error = "ends before its last pixel";
      return false;
    }
    for (std::size_t i = 0; i < samples; ++i) {
      const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + pos + i * width_bytes);
      values[i] = width_bytes == 2 ? (static_cast<unsigned long>(p[0]) << 8 | p[1]) : p[0];
      if (values[i] > maxval) values[i] = maxval;
    }
  }
  picture.width = static_cast<unsigned>(width);
  picture.height = static_cast<unsigned>(height);
  picture.rgb.resize(width * height * 3);
  for (std::size_t px = 0; px < width * height; ++px) {
    for (std::size_t c = 0; c < 3; ++c) {
      const unsigned long v = values[colour ? px * 3 + c : px];
      // Scales to 0..255 and rounds to the nearest: with maxval 31, a sample of 16 gives (4080 +
      // 15) / 31 = 132. A grey sample is used for all three colours.
      picture.rgb[px * 3 + c] = static_cast<std::uint8_t>((v * 255 + maxval / 2) / maxval);
    }
  }
  return true;
}

Figure fit_picture(const Picture& picture) {
  // Scale to fit, averaging the source pixels that fall on each target pixel.
  const double scale = std::min(static_cast<double>(FIGURE_WIDTH) / picture.width,
                                static_cast<double>(FIGURE_HEIGHT) / picture.height);
  // An 800 x 300 picture has scale 0.8 and becomes 640 x 240, with 120 black rows above and below.
  // A very narrow picture still gets one pixel.
  const unsigned w = std::max(1u, std::min(FIGURE_WIDTH, static_cast<unsigned>(picture.width * scale + 0.5)));
  const unsigned h = std::max(1u, std::min(FIGURE_HEIGHT, static_cast<unsigned>(picture.height * scale + 0.5)));
  const unsigned left = (FIGURE_WIDTH - w) / 2;
  const unsigned top = (FIGURE_HEIGHT - h) / 2;
  std::vector<std::uint32_t> colours(PIXELS, 0);  // 6-bit red, green, blue
  for (unsigned y = 0; y < h; ++y) {
    const unsigned y0 = y * picture.height / h;
    // When a picture is enlarged the quotient can equal y0. Taking at least one source row, and
    // one column below, repeats pixels and keeps n from being zero.
    const unsigned y1 = std::max(y0 + 1, (y + 1) * picture.height / h);
    for (unsigned x = 0; x < w; ++x) {
      const unsigned x0 = x * picture.width / w;
      const unsigned x1 = std::max(x0 + 1, (x + 1) * picture.width / w);
      unsigned long sum[3] = {0, 0, 0};
      for (unsigned sy = y0; sy < y1; ++sy) {
        for (unsigned sx = x0; sx < x1; ++sx) {
          for (unsigned c = 0; c < 3; ++c) sum[c] += picture.rgb[(static_cast<std::size_t>(sy) * picture.width + sx) * 3 + c];
        }
      }
      const unsigned long n = static_cast<unsigned long>(y1 - y0) * (x1 - x0);
      std::uint32_t key = 0;
      // Keeps the top six bits of each average: 200, 100, 50 become 50, 25, 12, packed as 3264Ch
      // with red on top.
      for (unsigned c = 0; c < 3; ++c) key = key << 6 | static_cast<std::uint32_t>((sum[c] / n) >> 2);
      colours[static_cast<std::size_t>(top + y) * FIGURE_WIDTH + left + x] = key;
    }
  }

  Figure figure;
  std::vector<std::uint32_t> palette;
  std::unordered_map<std::uint32_t, std::uint8_t> index;
  palette.push_back(0);  // black, the background
  index[0] = 0;
  for (std::uint32_t c : colours) {
    // One colour more than fits is let in, as the sign that there are too many. Its index wraps to
    // 0, which does no harm because index is then cleared and built anew.
    if (index.count(c) == 0 && palette.size() < 257) {
      index[c] = static_cast<std::uint8_t>(palette.size() & 0xFF);
      palette.push_back(c);
    }
  }
  if (palette.size() > 256) {
    // Too many colours: a cube of 6 x 6 x 6 and 40 greys, each pixel to the nearest.
    palette.clear();
    index.clear();
    // The cube gives 216 entries and the greys 40, 256 in all. Black comes first, so the
    // background stays entry 0.
    const std::uint32_t levels[6] = {0, 13, 25, 38, 50, 63};
    for (std::uint32_t r : levels) {
      for (std::uint32_t g : levels) {
        for (std::uint32_t b : levels) palette.push_back(r << 12 | g << 6 | b);
      }
    }
    for (std::uint32_t k = 1; k <= 40; ++k) {
      const std::uint32_t v = k * 63 / 41;
      palette.push_back(v << 12 | v << 6 | v);
    }
    for (std::uint32_t c : colours) {
      // The search through the palette runs once for each distinct colour, and index remembers the
      // answer.
      if (index.count(c) != 0) continue;
      const int r = static_cast<int>(c >> 12);
      const int g = static_cast<int>(c >> 6 & 63);
      const int b = static_cast<int>(c & 63);
      int best = 0;
      int best_distance = 1 << 30;
      for (std::size_t i = 0; i < palette.size(); ++i) {
        const int dr = r - static_cast<int>(palette[i] >> 12);
        const int dg = g - static_cast<int>(palette[i] >> 6 & 63);
        const int db = b - static_cast<int>(palette[i] & 63);
        // Green differences weigh most and blue least. On a tie the earlier entry stays, so a grey
        // that the cube also holds goes to the cube.
        const int distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (distance < best_distance) {
          best_distance = distance;
          best = static_cast<int>(i);
        }
      }
      index[c] = static_cast<std::uint8_t>(best);
    }
  }
  for (std::size_t i = 0; i < palette.size(); ++i) {
    figure.palette[i * 3] = static_cast<std::uint8_t>(palette[i] >> 12);
    figure.palette[i * 3 + 1] = static_cast<std::uint8_t>(palette[i] >> 6 & 63);
    figure.palette[i * 3 + 2] = static_cast<std::uint8_t>(palette[i] & 63);
  }
  figure.pixels.resize(PIXELS);
  for (std::size_t i = 0; i < PIXELS; ++i) figure.pixels[i] = index.at(colours[i]);
  return figure;
}

std::string scf_bytes(const Figure& figure) {
  std::string head = "QF FIGURE";
  head.push_back(0);
  head.append(reinterpret_cast<const char*>(figure.palette.data()), PALETTE_SIZE);
  // The flag is byte 9, right behind the nine letters: 80h for packed data, 0 for plain pixels. If
  // packing fails or does not pay, the plain form is returned, so there is always a result.
  std::string data;
  if (compress(figure, data) && data.size() < PIXELS) {
    std::string out = head;
    out[9] = static_cast<char>(COMPRESSED);
    out += data;
    Figure check;
    if (decode_scf(out, check) && check.pixels == figure.pixels) return out;
  }
  return head + std::string(reinterpret_cast<const char*>(figure.pixels.data()), PIXELS);
}

// Every length is checked before its bytes are read. On false the figure may be partly filled and
// must not be used.
bool decode_scf(const std::string& bytes, Figure& figure) {
  if (bytes.size() < DATA_OFFSET) return false;
  std::copy(bytes.begin() + HEADER_SIZE, bytes.begin() + DATA_OFFSET, figure.palette.begin());
  figure.pixels.assign(PIXELS, 0);
  if (static_cast<std::uint8_t>(bytes[9]) != COMPRESSED) {
    if (bytes.size() < DATA_OFFSET + PIXELS) return false;
    std::copy(bytes.begin() + DATA_OFFSET, bytes.begin() + DATA_OFFSET + PIXELS, figure.pixels.begin());
    return true;
  }
  std::size_t pos = DATA_OFFSET;
  if (bytes.size() < pos + 2) return false;
  const std::size_t count = get_u16(bytes, pos);
  pos += 2;
  if (count == 0 || count > MAX_TREE_WORDS || bytes.size() < pos + 2 * count) return false;
  std::vector<std::uint16_t> tree(count);
  for (std::size_t i = 0; i < count; ++i) tree[i] = get_u16(bytes, pos + 2 * i);
  pos += 2 * count;
  std::size_t out = 0;
  for (unsigned c = 0; c < CHUNKS; ++c) {
    if (bytes.size() < pos + 2) return false;
    const std::size_t length = get_u16(bytes, pos);
    pos += 2;
    if (bytes.size() < pos + length) return false;
    std::size_t bit = 0;
    // Walks from the root, one bit for each inner word, highest bit first. p grows with every
    // step, so even a damaged tree ends at a leaf, past the tree or at the end of the chunk's
    // bits.
    auto symbol = [&](std::uint8_t& s) {
      std::size_t p = 0;
      while (true) {
        if (p >= tree.size()) return false;
        const auto w = static_cast<std::int16_t>(tree[p]);
        if (w >= 0x1000) {
          s = static_cast<std::uint8_t>(tree[p] & 0xFF);
          return true;
        }
        if (bit >= length * 8) return false;
        const bool one = (static_cast<unsigned char>(bytes[pos + bit / 8]) >> (7 - bit % 8) & 1) != 0;
        ++bit;
        p = one ? p + 1 : p + 1 + static_cast<std::size_t>(tree[p]) / 2;
      }
    };
    std::uint8_t acc = 0;
    std::size_t left = chunk_pixels(c);
    while (left > 0) {
      std::uint8_t s = 0;
      if (!symbol(s)) return false;
      if (s != 0x00 && s != 0xFF) {
        acc ^= s;
        figure.pixels[out++] = acc;
        --left;
        continue;
      }
      std::uint8_t n = 0;
      if (!symbol(n)) return false;
      // A length byte of 0 means one pixel and 255 means 256. Cutting the run at left keeps it
      // inside its chunk, and so keeps out within the pixels.
      for (std::size_t k = std::min<std::size_t>(n + 1u, left); k > 0; --k) {
        acc ^= s;
        figure.pixels[out++] = acc;
        --left;
      }
    }
    // Moves on by the stored length, not by the bits used, which skips the padding of the last
    // byte.
    pos += length;
  }
  return true;
}

}  // namespace qfmkdisc
