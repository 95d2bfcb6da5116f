/*
 * Turns a picture's byte stream into palette indexes, piece by piece. Construction reads header,
 * palette, tree and first chunk in file order; after that decode_pixels copies plain bytes or has
 * decode_compressed walk the tree for symbols and fetch a further chunk when the last is spent.
 * Accumulator, run and bit position live in the decoder, so a piece may end anywhere. The first
 * failure sets the status, and later pieces are then all zeros.
 */
#include "format/picture_format.h"

#include <algorithm>
#include <cstring>

#include "format/little_endian.h"

namespace qf {
namespace {

// The signed comparison makes words from 8000h up negative, and so inner nodes like those below
// 1000h.
bool is_leaf(std::uint16_t word) { return static_cast<std::int16_t>(word) >= static_cast<std::int16_t>(IMAGE_LEAF_LOW); }

bool read_word(ImageSource& source, std::uint16_t& word) {
  std::array<std::uint8_t, 2> b{};
  if (source.read(b.data(), 2) != 2) return false;
  word = le16(b.data());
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
  // next_symbol reads word 0 without a check, so an empty tree has to be refused here.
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

// Spends one bit per inner node passed, so a tree that is a single leaf costs none.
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
    // A word of 6 at p means that the subtree for bit 1 fills p + 1 to p + 3, and bit 0 leads to p
    // + 4. Since p grows with every bit, the walk cannot loop.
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
    // An open run is served first: its pixels are already taken off chunk_left_, which may be 0 by
    // now, and read_chunk would drop the run.
    if (run_left_ > 0) {
      const std::size_t n = std::min(run_left_, count - done);
      std::uint8_t a = accumulator_;
      for (std::size_t k = 0; k < n; ++k) {
        // With A = 05h, s = FFh and four pixels this gives FAh, 05h, FAh, 05h.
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
    // A c of 255 means 256 pixels. The cut keeps a run from crossing into the next chunk, where
    // the accumulator starts again at 0.
    run_left_ = std::min<std::size_t>(c + 1u, chunk_left_);
    chunk_left_ -= run_left_;
  }
  return done;
}

std::size_t ImageDecoder::decode_pixels(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  if (ok()) {
    // The cap at the picture's end also keeps decode_compressed from asking for a ninth chunk.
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
  // Taken after the pixels, since decoding them can still change it.
  image.status = decoder.status();
  return image;
}

DecodedImage decode_image(std::string bytes) {
  ImageDecoder decoder(std::make_unique<ImageBytes>(std::move(bytes)));
  return decode_image(decoder);
}

}  // namespace qf
