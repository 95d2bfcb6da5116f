// Pictures made into the disc's figure files, and read back as the program reads them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "figures/image_decoder.h"
#include "tools/qfmkdisc/picture.h"

namespace {

using qfmkdisc::Figure;
using qfmkdisc::Picture;

// Pixels are stored row by row, 640 to a row, and each is an index into the palette, not a colour.
std::uint8_t pixel(const Figure& f, unsigned x, unsigned y) { return f.pixels[y * 640 + x]; }

// The palette holds three values for each index, so index 2 starts at 6. They run from 0 to 63,
// not to 255.
std::array<int, 3> colour(const Figure& f, unsigned x, unsigned y) {
  const std::size_t i = pixel(f, x, y) * 3u;
  return {f.palette[i], f.palette[i + 1], f.palette[i + 2]};
}

TEST(Picture, ReadsTextAndBinaryNetpbm) {
  // Grey values are repeated for red, green and blue, and samples are scaled to the file's
  // maximum: 15 of 15 becomes 255. The binary cases give their length explicitly because a string
  // built from the bare literal would end at a null byte.
  struct Case {
    std::string bytes;
    unsigned width, height;
    std::vector<std::uint8_t> rgb;
  } cases[] = {
      {"P2\n# a comment\n2 1\n15\n0 15\n", 2, 1, {0, 0, 0, 255, 255, 255}},
      {"P3 1 1 255 10 20 30", 1, 1, {10, 20, 30}},
      {std::string("P5 2 1 255\n\x00\x80", 13), 2, 1, {0, 0, 0, 128, 128, 128}},
      {std::string("P6 1 1 255\n\x01\x02\x03", 14), 1, 1, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    Picture p;
    std::string error;
    ASSERT_TRUE(qfmkdisc::read_netpbm(c.bytes, p, error)) << c.bytes << ": " << error;
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_EQ(p.rgb, c.rgb);
  }
  // In turn: another format, 3 samples where 2 x 2 pixels need 12, a width of zero, and one byte
  // of pixels where 16 are due.
  for (const std::string& bad : std::vector<std::string>{"GIF89a", "P3 2 2 255 1 2 3", "P6 0 1 255\n", std::string("P5 4 4 255\n\x01", 12)}) {
    Picture p;
    std::string error;
    EXPECT_FALSE(qfmkdisc::read_netpbm(bad, p, error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

TEST(Picture, FitsTheScreenKeepingItsProportions) {
  // Two columns, red and blue, 2 x 1: scaled to 640 x 320, centred between black bands.
  Picture p{2, 1, {255, 0, 0, 0, 0, 255}};
  const Figure f = qfmkdisc::fit_picture(p);
  ASSERT_EQ(f.pixels.size(), 640u * 480u);
  EXPECT_EQ(colour(f, 0, 0), (std::array<int, 3>{0, 0, 0}));
  // The bands are (480 - 320) / 2 = 80 rows high, so the picture covers rows 80 to 399. The checks
  // sit on both sides of each edge, and columns 319 and 320 are where red meets blue.
  EXPECT_EQ(colour(f, 0, 79), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(colour(f, 0, 80), (std::array<int, 3>{63, 0, 0}));
  EXPECT_EQ(colour(f, 319, 399), (std::array<int, 3>{63, 0, 0}));
  EXPECT_EQ(colour(f, 320, 80), (std::array<int, 3>{0, 0, 63}));
  EXPECT_EQ(colour(f, 639, 400), (std::array<int, 3>{0, 0, 0}));
}

TEST(Picture, ManyColoursShareTheNearestOfTheFixedPalette) {
  Picture p{64, 64, {}};
  // Red follows the column and green rises with the row, so all 4096 pixels differ in colour, far
  // more than one-byte indexes can tell apart.
  for (unsigned i = 0; i < 64 * 64; ++i) {
    p.rgb.push_back(static_cast<std::uint8_t>(i * 4 % 256));
    p.rgb.push_back(static_cast<std::uint8_t>(i / 16));
    p.rgb.push_back(200);
  }
  const Figure f = qfmkdisc::fit_picture(p);
  const auto c = colour(f, 80 + 7, 7);  // source pixel (1, 0): 4, 0, 200
  // On the palette's scale 4, 0, 200 is about 1, 0, 49. The bounds leave room for the distance to
  // the nearest fixed colour.
  EXPECT_LE(c[0], 13);
  EXPECT_LE(c[1], 13);
  EXPECT_GE(c[2], 45);
}

TEST(Picture, CompressedFilesDecodeToTheSamePixels) {
  // Flat areas, alternating pixels and a ramp: runs of 00h and FFh and plain steps,
  // a run crossing a chunk's end (row 64).
  Figure f;
  f.pixels.assign(640 * 480, 7);
  for (unsigned x = 0; x < 640; ++x) {
    f.pixels[100 * 640 + x] = (x % 2) ? 0xF0 : 0x0F;
    // The cast wraps the ramp, so it climbs from 0 to 255 twice and then to 127.
    f.pixels[200 * 640 + x] = static_cast<std::uint8_t>(x);
  }
  const std::string scf = qfmkdisc::scf_bytes(f);
  // This byte tells a compressed file, 80h, from a plain one, 0. Without the cast it would be
  // negative where char is signed and never equal 80h.
  EXPECT_EQ(static_cast<unsigned char>(scf[9]), 0x80);
  EXPECT_LT(scf.size(), 20000u);
  Figure back;
  ASSERT_TRUE(qfmkdisc::decode_scf(scf, back));
  EXPECT_EQ(back.pixels, f.pixels);
}

TEST(Picture, NoiseIsStoredPlain) {
  Figure f;
  // The seed is fixed, and the standard defines the generator's output, so the noise is the same
  // on each run.
  std::mt19937 random(7);
  f.pixels.resize(640 * 480);
  for (auto& px : f.pixels) px = static_cast<std::uint8_t>(random());
  const std::string scf = qfmkdisc::scf_bytes(f);
  EXPECT_EQ(scf[9], 0);
  // A plain file has 778 bytes before the pixels and one byte for each pixel, 307978 in all.
  ASSERT_EQ(scf.size(), 778u + 640 * 480);
  Figure back;
  ASSERT_TRUE(qfmkdisc::decode_scf(scf, back));
  EXPECT_EQ(back.pixels, f.pixels);
  // The cut leaves only 222 bytes of pixels, and a file that short must be refused, not decoded in
  // part.
  EXPECT_FALSE(qfmkdisc::decode_scf(scf.substr(0, 1000), back));
}

// What the builder writes, read back by the program's own decoder.
TEST(Picture, TheProgramReadsWhatTheBuilderWrites) {
  struct Case {
    const char* what;
    Picture source;
    bool compressed;
  };
  auto make = [](unsigned w, unsigned h, auto colour) {
    Picture p{w, h, {}};
    for (unsigned y = 0; y < h; ++y) {
      for (unsigned x = 0; x < w; ++x) {
        // Pixels are asked for row by row, in the order they are stored. The functions work in
        // unsigned so that products such as x * 255 do not overflow, and their results must fit in
        // a byte.
        const std::array<unsigned, 3> c = colour(x, y);
        for (unsigned v : c) p.rgb.push_back(static_cast<std::uint8_t>(v));
      }
    }
    return p;
  };
  std::mt19937 random(11);
  Case cases[] = {
      {"a bar chart of four colours", make(64, 48, [](unsigned x, unsigned y) {
         // x % 16 * 2 is at most 30, so the unsigned subtraction cannot go below 10 and wrap. Each
         // bar is 12 columns wide with a gap of 4, and x / 16 gives the four greens 0, 40, 80 and
         // 120.
         return y > 40 - x % 16 * 2 && x % 16 < 12 ? std::array<unsigned, 3>{200, 40u * (x / 16), 30}
                                                   : std::array<unsigned, 3>{255, 255, 255};
       }), true},
      {"a smooth photograph-like ramp of many colours", make(320, 240, [](unsigned x, unsigned y) {
         // The divisors are the largest x, y and x + y (319 + 239 = 558), so each component ends
         // exactly at 255.
         return std::array<unsigned, 3>{x * 255 / 319, y * 255 / 239, (x + y) * 255 / 558};
       }), true},
      {"stripes one pixel wide (runs of FFh)", make(640, 480, [](unsigned x, unsigned) {
         return x % 2 ? std::array<unsigned, 3>{255, 255, 255} : std::array<unsigned, 3>{0, 0, 0};
       }), true},
      {"noise, where plain wins", make(640, 480, [&random](unsigned, unsigned) {
         return std::array<unsigned, 3>{static_cast<unsigned>(random() % 256), static_cast<unsigned>(random() % 256),
                                        static_cast<unsigned>(random() % 256)};
       }), false},
  };
  for (const Case& c : cases) {
    const Figure f = qfmkdisc::fit_picture(c.source);
    const std::string scf = qfmkdisc::scf_bytes(f);
    // The decoder takes over the byte source through the unique_ptr.
    qf::ImageDecoder d(std::make_unique<qf::ImageBytes>(scf));
    ASSERT_TRUE(d.ok()) << c.what;
    EXPECT_EQ(d.compressed(), c.compressed) << c.what;
    if (c.compressed) {
      EXPECT_LT(scf.size(), 778u + 640 * 480) << c.what;
    }
    EXPECT_EQ(std::vector<std::uint8_t>(d.palette().begin(), d.palette().end()),
              std::vector<std::uint8_t>(f.palette.begin(), f.palette.end())) << c.what;
    // The decoder fills a buffer of the caller's, which must have its full size beforehand; the
    // returned count shows that no pixel was left out.
    std::vector<std::uint8_t> pixels(640 * 480);
    EXPECT_EQ(d.decode_pixels(pixels), pixels.size()) << c.what;
    // Asked again because the earlier check came before the pixels were decoded.
    EXPECT_TRUE(d.ok()) << c.what;
    EXPECT_EQ(pixels, f.pixels) << c.what;
  }
}

}  // namespace
