/*
 * Turns a decoded picture into a printer's byte stream and sends it. The palette and printer type
 * first become a PrintJob, which fixes the dot dimensions and the grey of each colour; the
 * printout builder then scales and dithers each dot row from it, sending rows singly to a laser
 * printer or gathering 24 into a band for a dot-matrix one. The stream is complete in memory
 * before its first byte goes out. Sending retries a byte while the printer is busy, and the
 * caller's keep_waiting can end it there.
 */
#include "figures/figure_print.h"

#include <algorithm>
#include <vector>

#include "output/print_layout.h"

namespace qf {
namespace {

constexpr char ESC = '\x1B';
constexpr int LASER_FINE = 300;    // dots per inch
constexpr int LASER_COARSE = 150;
constexpr int DOT_MATRIX_RESOLUTION = 180;
constexpr int BAND_ROWS = 24;

constexpr int TONE_START = 880;
constexpr int TONE_END_HIGH = 880;
constexpr int TONE_END_LOW = 440;
constexpr int TONE_REFUSED = 110;
constexpr int TONE_REFUSED_TICKS = 3;

std::uint8_t grey_level(int red, int green, int blue) {
  // The weights add up to 101, so full white gives (101 * 63 + 12) / 25 = 255.
  const int y = (30 * red + 59 * green + 12 * blue + 12) / 25;  // 0..255 for 6-bit colours
  // Stretches the contrast: luminance up to 19 becomes 0 and from 236 becomes 255, with the clamp
  // catching what falls outside.
  return static_cast<std::uint8_t>(std::clamp((20 * y - 381) / 17, 0, 255));
}

// The source column of every dot of a row: each pixel is repeated dot_width / 640 times, the
// remainder spread by an error term. The last dots of a row can be walked past its last pixel;
// they take that pixel.
std::vector<std::size_t> dot_columns(int dot_width) {
  std::vector<std::size_t> columns(static_cast<std::size_t>(dot_width));
  // Starting half a step back centres the repeats. For 2400 dots, dots 0 and 1 take pixel 0 and
  // dots 2 to 5 take pixel 1; dot 2399 would ask for pixel 640, which the minimum holds at 639.
  long e = -dot_width;
  std::size_t source = 0;
  for (std::size_t& c : columns) {
    c = std::min<std::size_t>(source, IMAGE_WIDTH - 1);
    e += 2 * IMAGE_WIDTH;
    if (e > 0) {
      e -= 2L * dot_width;
      ++source;
    }
  }
  return columns;
}

void dither_row(const PrintJob& job, std::span<const std::uint8_t> source_row, const std::vector<std::size_t>& columns,
                int dot_row, std::span<std::uint8_t> out) {
  const auto& thresholds = DITHER_MATRIX[static_cast<std::size_t>(dot_row % 8)];
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  for (std::size_t byte = 0; byte < out.size(); ++byte) {
    std::uint8_t bits = 0;
    for (std::size_t k = 0; k < 8; ++k) {
      const std::size_t x = byte * 8 + k;
      if (x >= columns.size()) break;
      const std::uint8_t g = job.grey_map[source_row[columns[x]]];
      // The leftmost dot is bit 7. Thresholds run from 1 to 255, so grey 0 is inked everywhere and
      // grey 255 nowhere.
      if (g < thresholds[k]) bits = static_cast<std::uint8_t>(bits | 0x80u >> k);
    }
    out[byte] = bits;
  }
}

// A band's dot columns: three bytes each, rows 0-7, 8-15 and 16-23, the top row in bit 7.
void append_band(std::string& out, const std::vector<std::uint8_t>& band, int bytes_per_row, int dot_width) {
  const auto row_bytes = static_cast<std::size_t>(bytes_per_row);
  for (std::size_t x = 0; x < static_cast<std::size_t>(dot_width); ++x) {
    const std::size_t byte = x / 8;
    const unsigned shift = 7 - static_cast<unsigned>(x % 8);
    for (std::size_t group = 0; group < 3; ++group) {
      unsigned v = 0;
      // Collects one bit from each of eight rows, turning a vertical strip into a byte. Dot column
      // 10 is byte 1, shift 5.
      for (std::size_t j = 0; j < 8; ++j) v = v << 1 | (static_cast<unsigned>(band[(group * 8 + j) * row_bytes + byte]) >> shift & 1u);
      out.push_back(static_cast<char>(v));
    }
  }
}

}  // namespace

PrintJob make_print_job(int printer_type, const ImagePalette& palette) {
  PrintJob job;
  job.dot_matrix = (printer_type & 1) != 0;
  if (job.dot_matrix) {
    job.resolution = DOT_MATRIX_RESOLUTION;
    job.dot_width = job.printed_width * job.resolution / 1000;
    // Dividing before multiplying drops an incomplete last band; 1080 rows make exactly 45. The
    // printout depends on this, as a band is sent only when its 24th row is done.
    job.dot_height = job.printed_height * job.resolution / 1000 / BAND_ROWS * BAND_ROWS;
    job.bytes_per_row = job.dot_width / 8;
  } else {
    job.resolution = printer_type == PRINTER_HP_LASERJET ? LASER_FINE : LASER_COARSE;
    // Rounds up to whole bytes, since a raster row is sent as a byte count; 300 dots per inch
    // gives 2400 dots, or 300 bytes.
    job.dot_width = (job.printed_width * job.resolution / 1000 + 7) / 8 * 8;
    job.dot_height = job.printed_height * job.resolution / 1000;
    job.bytes_per_row = job.dot_width / 8;
  }
  for (std::size_t i = 0; i < job.grey_map.size(); ++i) {
    job.grey_map[i] = grey_level(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
  }
  return job;
}

std::string figure_printout(const PrintJob& job, std::span<const std::uint8_t> pixels) {
  std::string out;
  if (job.dot_matrix) {
    // The line feed is set to 24/180 inch, the height of a band, so that successive bands meet
    // without a gap.
    out += {ESC, 'U', '\x01', ESC, '3', '\x18'};
  } else {
    out += {ESC, 'E'};
    out += std::string{ESC, '*', 't'} + std::to_string(job.resolution) + "R";
    out += {ESC, '*', 'r', '0', 'A'};
  }
  const std::vector<std::size_t> columns = dot_columns(job.dot_width);
  const auto row_bytes = static_cast<std::size_t>(job.bytes_per_row);
  const std::string row_command = std::string{ESC, '*', 'b'} + std::to_string(job.bytes_per_row) + "W";
  // The dot count goes low byte first: 1440 is sent as A0h, 05h. Three data bytes must follow for
  // each dot counted.
  const std::string band_command{ESC, '*', '\x27', static_cast<char>(job.dot_width & 0xFF),
                                 static_cast<char>(job.dot_width >> 8 & 0xFF)};
  std::vector<std::uint8_t> band(row_bytes * BAND_ROWS);
  for (int i = 0; i < job.dot_height; ++i) {
    // Scales by integer division: with 1800 dot rows the last, 1799, maps to picture row 479, so
    // the subspan stays inside the picture.
    const auto source = static_cast<std::size_t>(i * IMAGE_HEIGHT / job.dot_height);
    const std::span<const std::uint8_t> source_row = pixels.subspan(source * IMAGE_WIDTH, IMAGE_WIDTH);
    if (!job.dot_matrix) {
      std::vector<std::uint8_t> row(row_bytes);
      dither_row(job, source_row, columns, i, row);
      out += row_command;
      out.append(row.begin(), row.end());
      continue;
    }
    const auto in_band = static_cast<std::size_t>(i % BAND_ROWS);
    // The buffer is reused from band to band; dither_row overwrites every byte of its row, so no
    // dots carry over.
    dither_row(job, source_row, columns, i, std::span(band).subspan(in_band * row_bytes, row_bytes));
    if (in_band == BAND_ROWS - 1) {
      out += band_command;
      append_band(out, band, job.bytes_per_row, job.dot_width);
      out += "\r\n";
    }
  }
  if (job.dot_matrix) {
    out += {ESC, '3', '\x1E'};
  } else {
    out += {ESC, '*', 'r', 'B', ESC, 'E'};
  }
  return out;
}

int print_figure(const FigurePrinter& to, const PrinterSettings& settings, std::string_view path) {
  return print_figure(to, settings, open_image(to.dos, path));
}

int print_figure(const FigurePrinter& to, const PrinterSettings& settings, ImageDecoder decoder, std::string* unread) {
  if (unread) *unread = unread_reason(decoder);
  // A decoder that has already handed out pixels is turned down too, as the picture would lack its
  // beginning.
  if (!decoder.ok() || decoder.position() != 0) return FIGURE_PRINT_NO_PICTURE;
  // The whole picture is read before anything is sent, so that a damaged one leaves no
  // half-printed page behind.
  const DecodedImage image = decode_image(decoder);
  // Asked again because decoding can fail after a successful open; this replaces the earlier
  // answer.
  if (unread) *unread = unread_reason(decoder);
  if (image.status != ImageStatus::ok) return FIGURE_PRINT_NO_PICTURE;
  if (!to.printer.open_job(printer_device_name(settings.port))) return FIGURE_PRINT_NO_PRINTER;
  const PrintJob job = make_print_job(settings.printer_type, image.palette);
  to.sound(TONE_START, 1);
  // Without a keep_waiting callback this stays false, and the loops wait indefinitely.
  const auto stopped = [&to] { return to.keep_waiting && !to.keep_waiting(); };
  for (const char byte : figure_printout(job, image.pixels)) {
    int code;
    // Only a busy answer repeats the same byte; any other code moves on to the next.
    while ((code = to.printer.try_put(static_cast<std::uint8_t>(byte))) == platform::PRINTER_BUSY) {
      if (stopped()) {
        to.printer.abandon_job();
        return FIGURE_PRINT_STOPPED;
      }
    }
    if (code != 0) to.sound(TONE_REFUSED, TONE_REFUSED_TICKS);
  }
  // Closing can be busy as well, so Escape must work here too; abandoning the job replaces the
  // close.
  while (to.printer.try_close_job() == platform::PRINTER_BUSY) {
    if (stopped()) {
      to.printer.abandon_job();
      return FIGURE_PRINT_STOPPED;
    }
  }
  to.sound(TONE_END_HIGH, 1);
  to.sound(TONE_END_LOW, 1);
  to.sound(TONE_END_HIGH, 1);
  return 0;
}

}  // namespace qf
