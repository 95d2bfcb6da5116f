// Pictures read as the figure screen and printing read them: plain and compressed, in pieces
// of any size, and damaged ones.
#include "figures/image_decoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "tests/documents/disc_fixture.h"
#include "tests/figures/image_fixture.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

using test::compressed_image;
using test::filled;
using test::plain_image;
using Bytes = std::vector<std::uint8_t>;

ImageDecoder decoder_of(std::string bytes) { return ImageDecoder(std::make_unique<ImageBytes>(std::move(bytes))); }

Bytes decode_all(std::string bytes) {
  ImageDecoder d = decoder_of(std::move(bytes));
  EXPECT_TRUE(d.ok()) << image_status_text(d.status());
  Bytes out(IMAGE_PIXELS);
  EXPECT_EQ(d.decode_pixels(out), IMAGE_PIXELS);
  EXPECT_TRUE(d.ok()) << image_status_text(d.status());
  return out;
}

Bytes first(const Bytes& pixels, std::size_t n, std::size_t from = 0) {
  return Bytes(pixels.begin() + static_cast<std::ptrdiff_t>(from), pixels.begin() + static_cast<std::ptrdiff_t>(from + n));
}

TEST(ImageDecoder, PlainPictureIsReadRowForRowAsStored) {
  Bytes pixels(IMAGE_PIXELS);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i / 640 + i % 640 * 3);
  ImageDecoder d = decoder_of(plain_image(pixels));
  ASSERT_TRUE(d.ok());
  EXPECT_FALSE(d.compressed());
  EXPECT_EQ(d.palette()[3 * 255], 63);
  std::array<std::uint8_t, IMAGE_WIDTH> row{};
  for (std::size_t r = 0; r < IMAGE_HEIGHT; ++r) {
    ASSERT_TRUE(d.next_row(row)) << r;
    ASSERT_EQ(Bytes(row.begin(), row.end()), first(pixels, 640, r * 640)) << "row " << r;
  }
  // Past the last pixel there is nothing more, and that is no damage.
  EXPECT_FALSE(d.next_row(row));
  EXPECT_EQ(row[0], 0);
  EXPECT_TRUE(d.ok());
  EXPECT_EQ(d.position(), IMAGE_PIXELS);
}

TEST(ImageDecoder, SymbolsBecomePixelsThroughTheAccumulator) {
  struct Case {
    const char* what;
    Bytes symbols;  // the start of chunk 0
    Bytes pixels;   // the first pixels they give
  } cases[] = {
      {"steps are XORed onto the pixel before", {0x05, 0x03, 0x06}, {0x05, 0x06, 0x00}},
      {"a 00h run of 4 + 1 repeats the pixel five times", {0x05, 0x00, 0x04, 0x01}, {5, 5, 5, 5, 5, 5, 4}},
      {"an FFh run alternates complement and pixel", {0x0F, 0xFF, 0x02, 0x01}, {0x0F, 0xF0, 0x0F, 0xF0, 0xF1}},
      {"a run at the chunk's start works on 0", {0xFF, 0x01, 0x10}, {0xFF, 0x00, 0x10}},
      {"a run of FFh + 1 is 256 long", {0x07, 0x00, 0xFF, 0x01}, [] {
         Bytes b(257, 0x07);
         b.push_back(0x06);
         return b;
       }()},
  };
  for (const Case& c : cases) {
    const Bytes all = decode_all(compressed_image({filled(c.symbols), filled({1}), filled({1}), filled({1}),
                                                   filled({1}), filled({1}), filled({1}), filled({1})}));
    EXPECT_EQ(first(all, c.pixels.size()), c.pixels) << c.what;
    // The fill repeats the last pixel to the chunk's end.
    EXPECT_EQ(all[40959], c.pixels.back()) << c.what;
  }
}

// Eight chunks, each beginning with a few symbols of its own and ending inside a run of
// repeats (cut at the chunk's end); chunk 2 has a run of 129 alternating pixels.
std::string eight_chunks() {
  return compressed_image({filled({0x01}), filled({0x03, 0x01}), filled({0x03, 0xFF, 0x80, 0x01}), filled({0x04}),
                           filled({0x05, 0x00, 0x08}), filled({0x06}), filled({0x07, 0x10, 0x10}), filled({0x08})});
}

TEST(ImageDecoder, EightChunksMakeTheRowsInOrderEachWithAFreshAccumulator) {
  const Bytes all = decode_all(eight_chunks());
  // Without a fresh accumulator each chunk's first pixel would be XORed onto the last pixel
  // of the chunk before.
  const std::array<int, 8> first_pixel{1, 3, 3, 4, 5, 6, 7, 8};
  const std::array<int, 8> last_pixel{1, 2, 0xFD, 4, 5, 6, 7, 8};
  for (std::size_t k = 0; k < 8; ++k) {
    const std::size_t start = k * 40960;                                 // row 64 k
    const std::size_t end = k < 7 ? start + 40960 : start + 20480;      // the last chunk has 32 rows
    EXPECT_EQ(all[start], first_pixel[k]) << "chunk " << k;
    EXPECT_EQ(all[end - 1], last_pixel[k]) << "chunk " << k;
  }
  EXPECT_EQ(first(all, 5, 2 * 40960), (Bytes{0x03, 0xFC, 0x03, 0xFC, 0x03}));
  EXPECT_EQ(all[2 * 40960 + 129], 0xFC);  // the run's 129th pixel
  EXPECT_EQ(all[2 * 40960 + 130], 0xFD);  // the step after it
}

TEST(ImageDecoder, PiecesOfAnySizeGiveThePixelsOfOneWholeDecode) {
  const Bytes whole = decode_all(eight_chunks());
  // A piece of 3 ends inside runs and steps; 65536 is a bank of video memory, whose ends fall
  // inside chunks; 40959 ends one pixel before each chunk's end.
  for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{640}, std::size_t{40959}, std::size_t{65536}}) {
    ImageDecoder d = decoder_of(eight_chunks());
    Bytes got;
    Bytes buffer(piece);
    while (got.size() < IMAGE_PIXELS) {
      const std::size_t want = std::min(piece, IMAGE_PIXELS - got.size());
      ASSERT_EQ(d.decode_pixels(std::span(buffer).first(want)), want) << "piece " << piece;
      got.insert(got.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(want));
    }
    EXPECT_TRUE(d.ok());
    EXPECT_EQ(got, whole) << "piece " << piece;
  }
}

std::string words(std::initializer_list<unsigned> ws) {
  std::string s;
  for (unsigned w : ws) test::put_word(s, w);
  return s;
}

TEST(ImageDecoder, DamagedPicturesStopWithTheirReasonAndNeverReadPastTheirBytes) {
  const std::string head = test::image_head(true);
  const std::string good = eight_chunks();
  const std::size_t tree_end = 778 + 2 + 2 * 31;  // the test code's tree has 31 words
  struct Case {
    const char* what;
    std::string bytes;
    ImageStatus status;
    std::size_t pixels;  // given before the damage was met
  } cases[] = {
      {"header cut short", head.substr(0, 6), ImageStatus::short_file, 0},
      {"palette cut short", head.substr(0, 500), ImageStatus::short_file, 0},
      {"no tree size", head, ImageStatus::short_file, 0},
      {"a tree of no words", head + words({0}), ImageStatus::bad_tree, 0},
      {"a tree of too many words", head + words({2001}), ImageStatus::bad_tree, 0},
      {"tree cut short", good.substr(0, tree_end - 10), ImageStatus::short_file, 0},
      {"no chunk after the tree", good.substr(0, tree_end), ImageStatus::short_file, 0},
      {"a chunk too long", head + words({1, 0x1005, 61537}) + std::string(61537, '\0'), ImageStatus::chunk_too_long, 0},
      {"first chunk cut short", good.substr(0, tree_end + 20), ImageStatus::short_file, 0},
      {"chunks 3 to 7 missing", compressed_image({filled({1}), filled({2}), filled({3})}), ImageStatus::short_file,
       3 * 40960},
      {"code bits end before the chunk's pixels", compressed_image({{0x05, 0x03}}), ImageStatus::codes_used_up, 2},
      {"a code leads past the tree's end", head + words({2, 0x0100, 0x1005}) + words({1}) + "\xC0",
       ImageStatus::bad_tree, 2},
      {"a word above 7FFFh is an inner node reaching far", head + words({2, 0xFFFF, 0x1005}) + words({1}) + "\x80",
       ImageStatus::bad_tree, 1},
      {"plain pixels cut short", plain_image(Bytes(1000, 9)), ImageStatus::short_file, 1000},
  };
  for (const Case& c : cases) {
    ImageDecoder d = decoder_of(c.bytes);
    Bytes out(IMAGE_PIXELS, 0xAA);
    const std::size_t n = d.decode_pixels(out);
    EXPECT_EQ(d.status(), c.status) << c.what;
    EXPECT_EQ(n, c.pixels) << c.what;
    // The rest of the piece is blank, and asking again gives nothing more.
    EXPECT_EQ(out.back(), 0) << c.what;
    EXPECT_EQ(d.decode_pixels(std::span(out).first(10)), 0u) << c.what;
    EXPECT_FALSE(image_status_text(c.status).empty());
  }
}

TEST(ImageDecoder, OpensPictureFilesOnTheDrives) {
  test::TempFolder disc;
  disc.write("QF/0000/MAP.SCF", plain_image(Bytes(IMAGE_PIXELS, 3)));
  platform::HeadlessPlatform machine;
  machine.dos.map_drive('D', disc.path(), true);
  ImageDecoder d = open_image(machine.dos, "D:\\QF\\0000\\map.scf");
  ASSERT_TRUE(d.ok());
  std::array<std::uint8_t, IMAGE_WIDTH> row{};
  EXPECT_TRUE(d.next_row(row));
  EXPECT_EQ(row[639], 3);
  EXPECT_EQ(open_image(machine.dos, "D:\\QF\\0000\\NONE.SCF").status(), ImageStatus::not_found);
  EXPECT_EQ(ImageDecoder().decode_pixels(row), 0u);
}

// A figure of a packed disc is a package member: it is read up to the member's end and no
// further, and a member cut short is a damaged picture, not the next member's bytes.
TEST(ImageDecoder, OpensFiguresThroughTheDocumentStoreInBothLayouts) {
  const Bytes pixels(IMAGE_PIXELS, 5);
  const std::string picture = compressed_image({filled({5}), filled({5}), filled({5}), filled({5}), filled({5}),
                                                filled({5}), filled({5}), filled({5})});
  test::TempFolder disc;
  disc.write("QF/KJFF/KJFFM.scf", picture);
  disc.write("QF/KJ/KJF.pkg", test::package_bytes({{"FM", picture}, {"FN", picture.substr(0, 2000)}, {"FP", picture}}));
  platform::HeadlessPlatform machine;
  machine.dos.map_drive('D', disc.path(), true);
  struct Case {
    bool packed;
    const char* path;
    ImageStatus status;
  } cases[] = {
      {false, "D:\\QF\\KJFF\\KJFFM.scf", ImageStatus::ok},
      {true, "D:\\QF\\KJFF\\KJFFM.scf", ImageStatus::ok},
      {true, "D:\\QF\\KJFF\\KJFFN.scf", ImageStatus::short_file},
      {true, "D:\\QF\\KJFF\\KJFFQ.scf", ImageStatus::not_found},
      {false, "D:\\QF\\KJFF\\KJFFQ.scf", ImageStatus::not_found},
  };
  for (const Case& c : cases) {
    DocumentStore store(machine.dos, 'D', c.packed);
    ImageDecoder d = open_image(store, c.path);
    Bytes out(IMAGE_PIXELS);
    d.decode_pixels(out);
    EXPECT_EQ(d.status(), c.status) << c.path << (c.packed ? " packed" : " plain");
    if (c.status == ImageStatus::ok) {
      EXPECT_EQ(out, pixels) << c.path;
    }
  }
}

}  // namespace
}  // namespace qf
