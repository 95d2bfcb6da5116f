#include "format/picture_format.h"

#include <algorithm>
#include <cstring>
#include <queue>

#include "format/little_endian.h"

namespace qf {
namespace {

bool is_leaf(std::uint16_t word) { return static_cast<std::int16_t>(word) >= static_cast<std::int16_t>(IMAGE_LEAF_LOW); }

void append_word(std::string& out, std::size_t value) {
  out.resize(out.size() + 2);
  put_le16(reinterpret_cast<std::uint8_t*>(out.data() + out.size() - 2), static_cast<unsigned>(value));
}

bool read_word(ImageSource& source, std::uint16_t& word) {
  std::array<std::uint8_t, 2> b{};
  if (source.read(b.data(), 2) != 2) return false;
  word = le16(b.data());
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
    words.push_back(static_cast<std::uint16_t>(IMAGE_LEAF_LOW | node.symbol));
    codes[static_cast<std::size_t>(node.symbol)] = prefix;
    return 1;
  }
  const std::size_t at = words.size();
  words.push_back(0);
  const std::size_t one = serialise(nodes, node.one, words, codes, prefix + "1");
  words[at] = static_cast<std::uint16_t>(2 * one);
  const std::size_t zero = serialise(nodes, node.zero, words, codes, prefix + "0");
  return 1 + one + zero;
}

bool compress(std::span<const std::uint8_t, IMAGE_PIXELS> pixels, std::string& out) {
  std::vector<std::vector<std::uint8_t>> chunks;
  std::array<std::size_t, 256> counts{};
  for (int c = 0; c < IMAGE_CHUNKS; ++c) {
    chunks.push_back(chunk_symbols(pixels.data() + static_cast<std::size_t>(c) * IMAGE_CHUNK_PIXELS, image_chunk_pixels(c)));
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
    const int s = nodes.empty() || nodes.front().symbol != 1 ? 1 : 2;
    nodes.push_back({0, s});
    queue.push({0, static_cast<int>(nodes.size() - 1)});
  }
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
    if (bits > 0) bytes.push_back(static_cast<char>(current << (8 - bits)));
    if (bytes.size() > IMAGE_MAX_CHUNK_BYTES) return false;
    append_word(out, bytes.size());
    out += bytes;
  }
  return true;
}

}  // namespace

std::size_t ImageBytes::read(std::uint8_t* buffer, std::size_t count) {
  const std::size_t n = std::min(count, bytes_.size() - next_);
  if (n == 0) return 0;  // an empty chunk's buffer may be no buffer at all
  std::memcpy(buffer, bytes_.data() + next_, n);
  next_ += n;
  return n;
}

ImageDecoder::ImageDecoder(std::unique_ptr<ImageSource> source) : source_(std::move(source)) {
  if (!source_) return;
  std::array<std::uint8_t, IMAGE_HEADER_SIZE> header{};
  if (source_->read(header.data(), header.size()) != header.size() ||
      source_->read(palette_.data(), palette_.size()) != palette_.size()) {
    status_ = ImageStatus::short_file;
    return;
  }
  status_ = ImageStatus::ok;
  compressed_ = header[IMAGE_MARK_AT] == IMAGE_COMPRESSED_MARK;
  if (!compressed_) return;
  std::uint16_t count = 0;
  if (!read_word(*source_, count)) {
    status_ = ImageStatus::short_file;
    return;
  }
  if (count == 0 || count > IMAGE_MAX_TREE_WORDS) {
    status_ = ImageStatus::bad_tree;
    return;
  }
  tree_.resize(count);
  for (std::uint16_t& w : tree_) {
    if (!read_word(*source_, w)) {
      status_ = ImageStatus::short_file;
      return;
    }
  }
  read_chunk();
}

// Reads the next chunk's code bytes and starts it: a fresh accumulator and no run.
bool ImageDecoder::read_chunk() {
  std::uint16_t length = 0;
  if (!read_word(*source_, length)) {
    status_ = ImageStatus::short_file;
    return false;
  }
  if (length > IMAGE_MAX_CHUNK_BYTES) {
    status_ = ImageStatus::chunk_too_long;
    return false;
  }
  codes_.resize(length);
  if (source_->read(codes_.data(), length) != length) {
    status_ = ImageStatus::short_file;
    return false;
  }
  ++chunk_;
  chunk_left_ = image_chunk_pixels(chunk_);
  bit_ = 0;
  accumulator_ = 0;
  run_left_ = 0;
  return true;
}

bool ImageDecoder::next_symbol(std::uint8_t& symbol) {
  const std::size_t bits = codes_.size() * 8;
  std::size_t p = 0;
  while (!is_leaf(tree_[p])) {
    if (bit_ >= bits) {
      status_ = ImageStatus::codes_used_up;
      return false;
    }
    const bool one = (codes_[bit_ >> 3] >> (7 - (bit_ & 7)) & 1) != 0;
    ++bit_;
    p = one ? p + 1 : p + 1 + tree_[p] / 2u;
    if (p >= tree_.size()) {
      status_ = ImageStatus::bad_tree;
      return false;
    }
  }
  symbol = static_cast<std::uint8_t>(tree_[p] & 0xFF);
  return true;
}

std::size_t ImageDecoder::decode_compressed(std::uint8_t* out, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    if (run_left_ > 0) {
      const std::size_t n = std::min(run_left_, count - done);
      std::uint8_t a = accumulator_;
      for (std::size_t k = 0; k < n; ++k) {
        a ^= run_symbol_;
        out[done + k] = a;
      }
      accumulator_ = a;
      run_left_ -= n;
      done += n;
      continue;
    }
    if (chunk_left_ == 0 && !read_chunk()) break;
    std::uint8_t s = 0;
    if (!next_symbol(s)) break;
    if (s != 0x00 && s != 0xFF) {
      accumulator_ ^= s;
      out[done++] = accumulator_;
      --chunk_left_;
      continue;
    }
    std::uint8_t c = 0;
    if (!next_symbol(c)) break;
    run_symbol_ = s;
    run_left_ = std::min<std::size_t>(c + 1u, chunk_left_);
    chunk_left_ -= run_left_;
  }
  return done;
}

std::size_t ImageDecoder::decode_pixels(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  if (ok()) {
    const std::size_t wanted = std::min(out.size(), IMAGE_PIXELS - position_);
    if (compressed_) {
      done = decode_compressed(out.data(), wanted);
    } else {
      done = source_->read(out.data(), wanted);
      if (done < wanted) status_ = ImageStatus::short_file;
    }
  }
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(done), out.end(), std::uint8_t{0});
  position_ += done;
  return done;
}

DecodedImage decode_image(ImageDecoder& decoder) {
  DecodedImage image;
  image.palette = decoder.palette();
  image.pixels.resize(IMAGE_PIXELS);
  decoder.decode_pixels(image.pixels);
  image.status = decoder.status();
  return image;
}

DecodedImage decode_image(std::string bytes) {
  ImageDecoder decoder(std::make_unique<ImageBytes>(std::move(bytes)));
  return decode_image(decoder);
}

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
  return head + std::string(reinterpret_cast<const char*>(pixels.data()), pixels.size());
}

}  // namespace qf
