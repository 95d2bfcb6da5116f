#pragma once
// The disc's pictures (".scf" files): 640 x 480 pixels with a palette of 256 colours, stored
// plainly or compressed. The byte grammar of the file is at the top of image_decoder.cpp.
//
// The decoder hands out pixels in pieces of the consumer's choosing (a bank of video memory,
// one pixel, a row) and resumes exactly where the last piece ended, in the middle of a run or
// of a row too. A damaged picture never makes it read outside its buffers: it stops, fills the
// rest of the piece with 0 and says why in status().
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "documents/document_store.h"
#include "platform/dos.h"
#include "platform/file.h"

namespace qf {

inline constexpr int IMAGE_WIDTH = 640;
inline constexpr int IMAGE_HEIGHT = 480;
inline constexpr std::size_t IMAGE_PIXELS = 307200;
inline constexpr std::size_t IMAGE_PALETTE_SIZE = 768;
// Where the pixels (or the compressed stream) begin in the file.
inline constexpr std::size_t IMAGE_DATA_OFFSET = 778;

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

// What the user is told about a picture that cannot be shown, or "" for ok.
std::string_view image_status_text(ImageStatus status);

// Where a picture's bytes come from: read in order from its first byte.
class ImageSource {
 public:
  virtual ~ImageSource() = default;
  // Up to `count` bytes; fewer only at the end of the picture or on a read error.
  virtual std::size_t read(std::uint8_t* buffer, std::size_t count) = 0;
};

// A picture file of the disc, opened for binary reading.
class ImageFile : public ImageSource {
 public:
  explicit ImageFile(platform::File file) : file_(std::move(file)) {}
  std::size_t read(std::uint8_t* buffer, std::size_t count) override { return file_.read(buffer, count); }

 private:
  platform::File file_;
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

class ImageDecoder {
 public:
  // A decoder of nothing: status() is not_found.
  ImageDecoder() = default;
  // Reads the header and the palette and, for a compressed picture, the tree and the first
  // chunk. status() tells whether that went well.
  explicit ImageDecoder(std::unique_ptr<ImageSource> source);

  ImageStatus status() const { return status_; }
  bool ok() const { return status_ == ImageStatus::ok; }
  bool compressed() const { return compressed_; }
  const ImagePalette& palette() const { return palette_; }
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

// A picture opened through the disc's document store: its own file on a plain disc, its
// package's member on a packed one (reads stop at the member's end).
class ImageDocument : public ImageSource {
 public:
  explicit ImageDocument(DocumentFile file) : file_(std::move(file)) { file_.seek_raw(0, platform::SeekOrigin::set); }
  std::size_t read(std::uint8_t* buffer, std::size_t count) override;

 private:
  DocumentFile file_;
};

// Opens the picture at a DOS path (a file of its own, such as \publish.scf) for decoding; the
// decoder's status is not_found when the file cannot be opened.
ImageDecoder open_image(platform::Dos& dos, std::string_view path);
// Opens a figure of the disc by its path ("D:\QF\KJFF\KJFFM.scf"): in the disc's layout (a
// package's member on a packed disc), else as the file at that path. The figure screen, its
// printout and qf export all open figures so.
ImageDecoder open_image(DocumentStore& store, std::string_view path);

// Decodes a whole picture held in memory; the palette and 640 x 480 pixels, rows top first.
struct DecodedImage {
  ImageStatus status = ImageStatus::not_found;
  ImagePalette palette{};
  std::vector<std::uint8_t> pixels;
};
DecodedImage decode_image(ImageDecoder& decoder);

}  // namespace qf
