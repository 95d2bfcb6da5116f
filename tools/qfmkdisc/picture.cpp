/*
 * Turns netpbm bytes into a fixed-size figure with a palette of 6-bit colours. read_netpbm parses
 * the header and samples into 8-bit RGB rows, and fit_picture scales those onto the black frame
 * and picks the palette and the pixel indexes. scf_bytes and decode_scf then pass the figure to
 * and from the qf picture coder. Nothing is shared between calls, so the steps are linked only by
 * the Picture and Figure the caller hands on.
 */
#include "tools/qfmkdisc/picture.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

namespace qfmkdisc {
namespace {

constexpr std::size_t PIXELS = qf::IMAGE_PIXELS;

// netpbm header tokens: blanks and # comments between them.
bool next_token(const std::string& s, std::size_t& pos, unsigned long& value) {
  // A comment is skipped up to its newline, which the next turn then drops as a blank, so comments
  // and blanks may alternate freely.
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
  while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) {
    value = value * 10 + static_cast<unsigned long>(s[pos] - '0');
    // Stopping past 1000000 keeps the multiplication above from overflowing however many digits
    // the input holds.
    if (value > 1000000) return false;
    ++pos;
  }
  return true;
}

}  // namespace

// The picture is written only after the last check has passed, so a failed read leaves the
// caller's picture as it was. Bytes after the last sample are ignored.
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
      if (!next_token(bytes, pos, values[i]) || values[i] > maxval) {
        error = "ends before its last pixel";
        return false;
      }
    }
  } else {
    // next_token stops on the first character that is no digit, so pos stands on that blank. If
    // the data ends there, pos passes the end and the size check below refuses it.
    ++pos;  // the single blank after the header
    const std::size_t width_bytes = maxval > 255 ? 2 : 1;
    if (bytes.size() < pos + samples * width_bytes) {
      error = "ends before its last pixel";
      return false;
    }
    for (std::size_t i = 0; i < samples; ++i) {
      const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + pos + i * width_bytes);
      // Samples of two bytes come high byte first: 0x01 0x02 is 258.
      values[i] = width_bytes == 2 ? (static_cast<unsigned long>(p[0]) << 8 | p[1]) : p[0];
      // Clamping keeps the scaled value below within 255. The text branch refuses such a sample
      // instead.
      if (values[i] > maxval) values[i] = maxval;
    }
  }
  picture.width = static_cast<unsigned>(width);
  picture.height = static_cast<unsigned>(height);
  picture.rgb.resize(width * height * 3);
  for (std::size_t px = 0; px < width * height; ++px) {
    for (std::size_t c = 0; c < 3; ++c) {
      const unsigned long v = values[colour ? px * 3 + c : px];
      // Adding half of maxval rounds to the nearest: with maxval 15, 7 becomes (1785 + 7) / 15 =
      // 119. A grey sample is written three times.
      picture.rgb[px * 3 + c] = static_cast<std::uint8_t>((v * 255 + maxval / 2) / maxval);
    }
  }
  return true;
}

// The picture needs a width and height above zero and rgb filled to match, as read_netpbm leaves
// it.
Figure fit_picture(const Picture& picture) {
  // Scale to fit, averaging the source pixels that fall on each target pixel.
  const double scale = std::min(static_cast<double>(FIGURE_WIDTH) / picture.width,
                                static_cast<double>(FIGURE_HEIGHT) / picture.height);
  // A 320 x 200 picture has scale 2 and becomes 640 x 400, with 40 black rows above and below. The
  // lower bound of 1 keeps a very thin picture from vanishing.
  const unsigned w = std::max(1u, std::min(FIGURE_WIDTH, static_cast<unsigned>(picture.width * scale + 0.5)));
  const unsigned h = std::max(1u, std::min(FIGURE_HEIGHT, static_cast<unsigned>(picture.height * scale + 0.5)));
  const unsigned left = (FIGURE_WIDTH - w) / 2;
  const unsigned top = (FIGURE_HEIGHT - h) / 2;
  std::vector<std::uint32_t> colours(PIXELS, 0);  // 6-bit red, green, blue
  for (unsigned y = 0; y < h; ++y) {
    const unsigned y0 = y * picture.height / h;
    // When enlarging, two target rows can start on the same source row and the range would be
    // empty; taking at least one row keeps n below from being zero. The last row ends exactly at
    // picture.height.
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
      // Dropping two bits makes 6-bit channels, packed into 18 bits: 255, 128, 0 becomes 63, 32,
      // 0.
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
    // A 257th colour is let in only as the sign that there are too many; its index wraps to 0, but
    // the branch below discards both tables before they are used.
    if (index.count(c) == 0 && palette.size() < 257) {
      index[c] = static_cast<std::uint8_t>(palette.size() & 0xFF);
      palette.push_back(c);
    }
  }
  if (palette.size() > 256) {
    // Too many colours: a cube of 6 x 6 x 6 and 40 greys, each pixel to the nearest.
    palette.clear();
    index.clear();
    const std::uint32_t levels[6] = {0, 13, 25, 38, 50, 63};
    for (std::uint32_t r : levels) {
      for (std::uint32_t g : levels) {
        for (std::uint32_t b : levels) palette.push_back(r << 12 | g << 6 | b);
      }
    }
    // The cube gives 216 entries, so 40 greys fill the table to 256. They run from 1 to 61, as
    // black and white are already in the cube, and black stays at index 0.
    for (std::uint32_t k = 1; k <= 40; ++k) {
      const std::uint32_t v = k * 63 / 41;
      palette.push_back(v << 12 | v << 6 | v);
    }
    for (std::uint32_t c : colours) {
      // The index doubles as a cache, so the palette is searched once for each distinct colour.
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
        // Green differences weigh most and blue least. The largest distance is 9 * 63 * 63 =
        // 35721, well below the starting value, and on a tie the earlier entry wins.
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
  // at() finds each colour: either none was turned away above, or the nearest-colour loop has
  // entered them all.
  for (std::size_t i = 0; i < PIXELS; ++i) figure.pixels[i] = index.at(colours[i]);
  return figure;
}

std::string scf_bytes(const Figure& figure) {
  // The span has a fixed length, so figure.pixels must hold PIXELS indexes, as fit_picture makes
  // it.
  return qf::encode_image(figure.palette, std::span<const std::uint8_t, PIXELS>(figure.pixels.data(), PIXELS));
}

bool decode_scf(const std::string& bytes, Figure& figure) {
  qf::DecodedImage image = qf::decode_image(bytes);
  // The figure is overwritten even when the result is false, so the caller must check the result
  // before using it.
  figure.palette = image.palette;
  figure.pixels = std::move(image.pixels);
  return image.status == qf::ImageStatus::ok;
}

}  // namespace qfmkdisc
