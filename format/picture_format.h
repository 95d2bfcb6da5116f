#pragma once
// The disc's pictures (".scf" files): 640 x 480 pixels with a palette of 256 colours, stored
// plainly or compressed.
//
// Byte grammar (numbers are 16-bit little-endian words):
//
//   picture    := label:9 mark:1 palette:768 data
//   label      := 9 bytes the program does not read (the builder writes "QF FIGURE")
//   mark       := 80h for a compressed picture; any other value for a plain one (the builder
//                 writes 00h)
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
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qf {

inline constexpr int IMAGE_WIDTH = 640;
inline constexpr int IMAGE_HEIGHT = 480;
inline constexpr std::size_t IMAGE_PIXELS = 307200;
inline constexpr std::size_t IMAGE_PALETTE_SIZE = 768;
inline constexpr std::size_t IMAGE_LABEL_SIZE = 9;
inline constexpr std::size_t IMAGE_MARK_AT = 9;
inline constexpr std::size_t IMAGE_HEADER_SIZE = 10;  // the label and the mark
// Where the pixels (or the compressed stream) begin in the file.
inline constexpr std::size_t IMAGE_DATA_OFFSET = 778;
inline constexpr std::uint8_t IMAGE_COMPRESSED_MARK = 0x80;
inline constexpr std::string_view IMAGE_LABEL = "QF FIGURE";
inline constexpr int IMAGE_CHUNKS = 8;
inline constexpr std::size_t IMAGE_CHUNK_PIXELS = 40960;
inline constexpr std::size_t IMAGE_MAX_TREE_WORDS = 2000;
inline constexpr std::size_t IMAGE_MAX_CHUNK_BYTES = 61536;
inline constexpr std::uint16_t IMAGE_LEAF_LOW = 0x1000;

// The pixels chunk c gives: 64 rows, the last chunk 32.
inline constexpr std::size_t image_chunk_pixels(int chunk) {
  return chunk + 1 < IMAGE_CHUNKS ? IMAGE_CHUNK_PIXELS : IMAGE_PIXELS - (IMAGE_CHUNKS - 1) * IMAGE_CHUNK_PIXELS;
}

// 256 entries of red, green and blue, each 0..63 as the colour registers take them.
using ImagePalette = std::array<std::uint8_t, IMAGE_PALETTE_SIZE>;

enum class ImageStatus {
  ok,
  not_found,       // the file cannot be opened
  short_file,      // the file ends inside its header, palette, tree, a chunk or the pixels
  bad_tree,        // no tree words, more than the tree may hold, or a code leads outside it
  chunk_too_long,  // a chunk holds more code bytes than a chunk may
  codes_used_up,   // a chunk's code bits end before its pixels do
};

// Why a picture's file could not be read as it stands, in the user's terms (UTF-8): the reason
// told, and its cause, which may have struck other files too (a disc image cut short). Empty
// while every read gave what the file holds.
struct ImageReadFault {
  std::string reason;
  std::string cause;
  explicit operator bool() const { return !reason.empty(); }
};

// Where a picture's bytes come from: read in order from its first byte.
class ImageSource {
 public:
  virtual ~ImageSource() = default;
  // Up to `count` bytes; fewer only at the end of the picture or on a read error.
  virtual std::size_t read(std::uint8_t* buffer, std::size_t count) = 0;
  // Why a read gave fewer bytes than asked where the file's end was not: a read that failed,
  // or a file cut short since it was opened. Empty for bytes held in memory.
  virtual ImageReadFault fault() const { return {}; }
};

// A picture held in memory (a file read whole, or bytes a test made).
class ImageBytes : public ImageSource {
 public:
  explicit ImageBytes(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t read(std::uint8_t* buffer, std::size_t count) override;

 private:
  std::string bytes_;
  std::size_t next_ = 0;
};

// The decoder hands out pixels in pieces of the consumer's choosing (a bank of video memory,
// one pixel, a row) and resumes exactly where the last piece ended, in the middle of a run or
// of a row too. A damaged picture never makes it read outside its buffers: it stops, fills the
// rest of the piece with 0 and says why in status().
class ImageDecoder {
 public:
  // A decoder of nothing: status() is not_found.
  ImageDecoder() = default;
  // A decoder of a picture whose file is there but could not be opened: status() is
  // not_found, and read_fault() says why.
  explicit ImageDecoder(ImageReadFault unopened) : unopened_(std::move(unopened)) {}
  // Reads the header and the palette and, for a compressed picture, the tree and the first
  // chunk. status() tells whether that went well.
  explicit ImageDecoder(std::unique_ptr<ImageSource> source);

  ImageStatus status() const { return status_; }
  bool ok() const { return status_ == ImageStatus::ok; }
  bool compressed() const { return compressed_; }
  const ImagePalette& palette() const { return palette_; }
  // Why the picture's file could not be opened or read as it stands (a short_file status then
  // comes of the disc, not of the file); empty for a file that is not there or that gave every
  // byte it holds.
  ImageReadFault read_fault() const { return source_ ? source_->fault() : unopened_; }
  // Pixels handed out so far.
  std::size_t position() const { return position_; }

  // Writes the next out.size() pixels (palette indexes) and returns how many the picture gave:
  // all of them, unless the picture is damaged or has no more pixels; the rest are set to 0.
  std::size_t decode_pixels(std::span<std::uint8_t> out);
  // The next row of 640 pixels; false when it could not be filled completely.
  bool next_row(std::span<std::uint8_t, IMAGE_WIDTH> row) { return decode_pixels(row) == row.size(); }

 private:
  bool read_chunk();
  bool next_symbol(std::uint8_t& symbol);
  std::size_t decode_compressed(std::uint8_t* out, std::size_t count);

  std::unique_ptr<ImageSource> source_;
  ImageReadFault unopened_;
  ImageStatus status_ = ImageStatus::not_found;
  bool compressed_ = false;
  ImagePalette palette_{};
  std::size_t position_ = 0;
  // The compressed stream.
  std::vector<std::uint16_t> tree_;
  std::vector<std::uint8_t> codes_;  // the current chunk's code bytes
  std::size_t bit_ = 0;              // the next code bit of the chunk
  int chunk_ = -1;                   // the chunk in codes_
  std::size_t chunk_left_ = 0;       // pixels the chunk has still to give
  std::uint8_t accumulator_ = 0;
  std::uint8_t run_symbol_ = 0;
  std::size_t run_left_ = 0;         // pixels of the current run still to come
};

// Decodes a whole picture: the palette and 640 x 480 pixels, rows top first (0 where a damaged
// picture gave none).
struct DecodedImage {
  ImageStatus status = ImageStatus::not_found;
  ImagePalette palette{};
  std::vector<std::uint8_t> pixels;
};
DecodedImage decode_image(ImageDecoder& decoder);
DecodedImage decode_image(std::string bytes);

// The picture file of a palette and 640 x 480 pixels: compressed when that is smaller and
// within the limits above (checked by decoding it again), plain otherwise.
std::string encode_image(const ImagePalette& palette, std::span<const std::uint8_t, IMAGE_PIXELS> pixels);

}  // namespace qf
