// Reading the disc's pictures.
//
// Byte grammar (numbers are 16-bit little-endian words):
//
//   picture    := label:9 mark:1 palette:768 data
//   label      := 9 bytes the program does not read
//   mark       := 80h for a compressed picture; any other value for a plain one
//   palette    := 256 x (red:1 green:1 blue:1), each 0..63
//   data       := plain | compressed
//   plain      := 307200 pixel bytes: 480 rows of 640 palette indexes, top row first, each
//                 row from the left; row r begins at file offset 778 + 640 r
//   compressed := n:word tree-word:word{n} chunk{8}
//   chunk      := m:word code-byte:1{m}
//
// Limits: 1 <= n <= 2000 and m <= 61536 (the tree and one chunk share 64 KB).
//
// Chunks 0..6 give 40960 pixels each (64 rows), chunk 7 gives 20480 (32 rows). The code bits
// of a chunk are read from its bytes in order, the most significant bit of each byte first;
// the bits after a chunk's last pixel are padding.
//
// The tree: a word whose value, taken as signed, lies in 1000h..7FFFh is a leaf and its low
// byte is a symbol; any other word w at index p is an inner node whose child for bit 1 is the
// word at p + 1 and whose child for bit 0 is the word at p + 1 + w / 2 (w is taken unsigned).
// Each symbol is found by walking from word 0 to a leaf.
//
// A chunk's symbols give its pixels through an accumulator A that is 0 at the chunk's start
// and runs on over row ends:
//   s not in {00h, FFh}:  A := A xor s, one pixel A;
//   s in {00h, FFh}, then a symbol c:  c + 1 pixels (cut to what the chunk has left), for
//                         each first A := A xor s, then the pixel A. A run of 00h repeats the
//                         last pixel; a run of FFh alternates its complement and itself.
//
// Damage: a file cut short, a tree of no words or too many, a code that walks out of the
// tree, a chunk that is too long or whose bits end before its pixels do. Each stops the
// decoder with its own status; nothing is read past a buffer.
#include "figures/image_decoder.h"

#include <algorithm>
#include <cstring>

#include "format/little_endian.h"

namespace qf {
namespace {

constexpr std::size_t HEADER_SIZE = 10;
constexpr std::size_t MARK_OFFSET = 9;
constexpr std::uint8_t COMPRESSED_MARK = 0x80;
constexpr int CHUNKS = 8;
constexpr std::size_t CHUNK_PIXELS = 40960;
constexpr std::size_t LAST_CHUNK_PIXELS = IMAGE_PIXELS - (CHUNKS - 1) * CHUNK_PIXELS;
constexpr std::size_t MAX_TREE_WORDS = 2000;
constexpr std::size_t MAX_CHUNK_BYTES = 61536;
constexpr std::int16_t LEAF_LOW = 0x1000;

bool is_leaf(std::uint16_t word) { return static_cast<std::int16_t>(word) >= LEAF_LOW; }

bool read_word(ImageSource& source, std::uint16_t& word) {
  std::array<std::uint8_t, 2> b{};
  if (source.read(b.data(), 2) != 2) return false;
  word = le16(b.data());
  return true;
}

}  // namespace

std::string_view image_status_text(ImageStatus status) {
  switch (status) {
    case ImageStatus::ok: return "";
    case ImageStatus::not_found: return "The picture cannot be opened.";
    case ImageStatus::short_file: return "The picture file is cut short.";
    case ImageStatus::bad_tree: return "The picture's code tree is damaged.";
    case ImageStatus::chunk_too_long: return "A part of the picture is too long.";
    case ImageStatus::codes_used_up: return "A part of the picture ends too soon.";
  }
  return "";
}

std::size_t ImageBytes::read(std::uint8_t* buffer, std::size_t count) {
  const std::size_t n = std::min(count, bytes_.size() - next_);
  if (n == 0) return 0;  // an empty chunk's buffer may be no buffer at all
  std::memcpy(buffer, bytes_.data() + next_, n);
  next_ += n;
  return n;
}

ImageDecoder::ImageDecoder(std::unique_ptr<ImageSource> source) : source_(std::move(source)) {
  if (!source_) return;
  std::array<std::uint8_t, HEADER_SIZE> header{};
  if (source_->read(header.data(), header.size()) != header.size() ||
      source_->read(palette_.data(), palette_.size()) != palette_.size()) {
    status_ = ImageStatus::short_file;
    return;
  }
  status_ = ImageStatus::ok;
  compressed_ = header[MARK_OFFSET] == COMPRESSED_MARK;
  if (!compressed_) return;
  std::uint16_t count = 0;
  if (!read_word(*source_, count)) {
    status_ = ImageStatus::short_file;
    return;
  }
  if (count == 0 || count > MAX_TREE_WORDS) {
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
  if (length > MAX_CHUNK_BYTES) {
    status_ = ImageStatus::chunk_too_long;
    return false;
  }
  codes_.resize(length);
  if (source_->read(codes_.data(), length) != length) {
    status_ = ImageStatus::short_file;
    return false;
  }
  ++chunk_;
  chunk_left_ = chunk_ + 1 < CHUNKS ? CHUNK_PIXELS : LAST_CHUNK_PIXELS;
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

ImageDecoder open_image(platform::Dos& dos, std::string_view path) {
  platform::File file = platform::File::open(dos, path, "rb");
  if (!file) return ImageDecoder();
  return ImageDecoder(std::make_unique<ImageFile>(std::move(file)));
}

std::size_t ImageDocument::read(std::uint8_t* buffer, std::size_t count) {
  const long n = file_.read_raw(buffer, static_cast<long>(std::min<std::size_t>(count, 0x7FFF0000)));
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

ImageDecoder open_image(DocumentStore& store, std::string_view path) {
  DocumentFile file = store.open_path(path, ReadMode::binary);
  // A packed disc keeps the pictures that documents list as selections beside its packages,
  // as files of their own.
  if (!file && store.packed()) file = store.open_file(path, ReadMode::binary);
  if (!file) return ImageDecoder();
  return ImageDecoder(std::make_unique<ImageDocument>(std::move(file)));
}

DecodedImage decode_image(ImageDecoder& decoder) {
  DecodedImage image;
  image.palette = decoder.palette();
  image.pixels.resize(IMAGE_PIXELS);
  decoder.decode_pixels(image.pixels);
  image.status = decoder.status();
  return image;
}

}  // namespace qf
