#include "figures/image_display.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "figures/graphics_modes.h"

namespace qf {

namespace {

using platform::GRAPHICS_SEGMENT;
using platform::VideoBiosCall;

constexpr int REASON_FIRST = 1, REASON_TOGGLE = 2;
constexpr std::uint32_t WINDOW_64K = 0x10000;
// A compressed picture is read by the keyboard's side before each of its eight parts; a plain
// one after each block of 60 rows.
constexpr int COMPRESSED_PART_ROWS = 64;
constexpr int PLAIN_BLOCK_ROWS = 60;

void bios_set_mode(platform::DisplayAdapter& a, int mode) {
  VideoBiosCall call{.ax = static_cast<std::uint16_t>(mode & 0xFF)};
  a.video_bios(call, {});
}

bool is_grey(const ImagePalette& pal) {
  for (std::size_t i = 0; i < pal.size(); i += 3)
    if (pal[i] != pal[i + 1] || pal[i] != pal[i + 2]) return false;
  return true;
}

// Where a row stops for the keyboard to be read before it (compressed) or after the row
// before it (plain): the same rows, counted from the top.
bool keyboard_before_row(const ImageDecoder& pic, int y) {
  return pic.compressed() ? y % COMPRESSED_PART_ROWS == 0 : y > 0 && y % PLAIN_BLOCK_ROWS == 0;
}

// The Super VGA display proper: 480 rows of 640 in the window, bank after bank.
void draw_super_vga(FigureScreen& s, ImageDecoder& pic) {
  DisplayState& d = s.display;
  const bool vesa = display_card(d.adapter_kind).mode_bios == ModeBios::vesa;
  const std::uint16_t segment = vesa ? d.vesa.segment : GRAPHICS_SEGMENT;
  const std::uint32_t window = vesa ? static_cast<std::uint32_t>(d.vesa.window_kb) * 1024 : WINDOW_64K;
  const std::uint32_t padding = vesa && d.vesa.bytes_per_line > IMAGE_WIDTH
                                    ? static_cast<std::uint32_t>(d.vesa.bytes_per_line - IMAGE_WIDTH)
                                    : 0;
  std::array<std::uint8_t, IMAGE_WIDTH> row{};
  std::uint32_t o = 0;
  for (int y = 0; y < IMAGE_HEIGHT; ++y) {
    pic.decode_pixels(row);
    const std::span<const std::uint8_t> pixels(row);
    if (o + IMAGE_WIDTH < window) {
      s.adapter.write_window(segment, static_cast<std::uint16_t>(o), pixels);
      o += IMAGE_WIDTH;
    } else {
      // The row runs to the window's end (or exactly ends there): the rest goes to the next bank.
      const std::uint32_t fits = window - o;
      s.adapter.write_window(segment, static_cast<std::uint16_t>(o), pixels.first(fits));
      next_bank(d, s.adapter);
      s.adapter.write_window(segment, 0, pixels.subspan(fits));
      o = IMAGE_WIDTH - fits;
    }
    if (padding != 0) {
      if (o + padding >= window) {
        next_bank(d, s.adapter);
        o = o + padding - window;
      } else {
        o += padding;
      }
    }
  }
}

// The 640 x 400 modes of the 256 KB Trident and Paradise: rows 30 to 429 of a plain picture,
// 32 KB at a time.
void draw_640x400(FigureScreen& s, ImageDecoder& pic) {
  constexpr std::uint32_t PIECE = 32768;
  constexpr std::uint32_t SKIPPED = 30 * IMAGE_WIDTH;
  constexpr std::uint32_t SHOWN = 400 * IMAGE_WIDTH;
  std::vector<std::uint8_t> piece(PIECE);
  for (std::uint32_t skip = SKIPPED; skip > 0;) {
    const std::uint32_t n = std::min(skip, PIECE);
    pic.decode_pixels(std::span(piece).first(n));
    skip -= n;
  }
  std::uint32_t done = 0;
  while (done < SHOWN) {
    const std::uint32_t at = done % WINDOW_64K;
    const std::uint32_t n = std::min(PIECE, SHOWN - done);
    pic.decode_pixels(std::span(piece).first(n));
    s.adapter.write_window(GRAPHICS_SEGMENT, static_cast<std::uint16_t>(at), std::span<const std::uint8_t>(piece).first(n));
    done += n;
    if (done % WINDOW_64K == 0 && done < SHOWN) next_bank(s.display, s.adapter);
  }
}

// Rows of grey indices through the 16-colour row writer.
int draw_grey(FigureScreen& s, ImageDecoder& pic) {
  bios_set_mode(s.adapter, 0x12);
  ImagePalette grey{};
  for (std::size_t k = 0; k < GREY_LEVELS.size(); ++k) grey[k * 3] = grey[k * 3 + 1] = grey[k * 3 + 2] = GREY_LEVELS[k];
  load_dac_palette(s.adapter, grey);
  set_identity_palette(s.adapter);
  const auto map = grey_map(pic.palette());
  std::array<std::uint8_t, IMAGE_WIDTH> row{};
  for (int y = 0; y < IMAGE_HEIGHT; ++y) {
    if (keyboard_before_row(pic, y) && s.escape_typed()) return DRAW_STOPPED;
    pic.decode_pixels(row);
    for (std::uint8_t& px : row) px = map[px];
    write_row_16(s.adapter, y, row);
  }
  return pic.compressed() || !s.escape_typed() ? 0 : DRAW_STOPPED;
}

// The 360 x 480 colour display: the even columns and one odd column in each 16.
int draw_colour(FigureScreen& s, ImageDecoder& pic) {
  enter_mode_x(s.adapter);
  load_dac_palette(s.adapter, pic.palette());
  const int odd = pic.compressed() ? 15 : 9;  // (c + 1) mod 16 = 0, or (c + 7) mod 16 = 0
  std::array<std::uint8_t, IMAGE_WIDTH> row{};
  for (int y = 0; y < IMAGE_HEIGHT; ++y) {
    if (keyboard_before_row(pic, y) && s.escape_typed()) return DRAW_STOPPED;
    pic.decode_pixels(row);
    int x = 0;
    for (int c = 0; c < IMAGE_WIDTH; ++c)
      if (c % 2 == 0 || c % 16 == odd) put_pixel_mode_x(s.adapter, x++, y, row[static_cast<std::size_t>(c)]);
  }
  return pic.compressed() || !s.escape_typed() ? 0 : DRAW_STOPPED;
}

// Mode 13h: rows 41, 43, ..., 439 and the even columns, 320 x 200.
int draw_mode13(FigureScreen& s, ImageDecoder& pic) {
  bios_set_mode(s.adapter, 0x13);
  load_dac_palette(s.adapter, pic.palette());
  std::array<std::uint8_t, IMAGE_WIDTH> row{};
  std::array<std::uint8_t, IMAGE_WIDTH / 2> kept{};
  std::uint16_t at = 0;
  for (int y = 0; y < IMAGE_HEIGHT; ++y) {
    if (keyboard_before_row(pic, y) && s.escape_typed()) return DRAW_STOPPED;
    pic.decode_pixels(row);
    if (y < 41 || y > 439 || y % 2 == 0) continue;
    for (std::size_t c = 0; c < kept.size(); ++c) kept[c] = row[c * 2];
    s.adapter.write_window(GRAPHICS_SEGMENT, at, kept);
    at = static_cast<std::uint16_t>(at + kept.size());
  }
  return pic.compressed() || !s.escape_typed() ? 0 : DRAW_STOPPED;
}

// The picture at `path`, opened while the screen is still in text mode; false when there is
// nothing of it to draw: it is not there, or cannot be opened or read as far as its pixels.
bool open_picture(FigureScreen& s, std::string_view path, ImageDecoder& pic) {
  pic = s.open(path);
  s.unread = unread_reason(pic);
  return pic.status() != ImageStatus::not_found && s.unread.empty();
}

// A drawing's result, noting why the picture could not be read to its end where a read of its
// pixels failed or ended early.
int drawn(FigureScreen& s, const ImageDecoder& pic, int result) {
  s.unread = unread_reason(pic);
  return result;
}

int forced_display(FigureScreen& s, std::string_view path) {
  ImageDecoder pic;
  if (!open_picture(s, path, pic)) return DRAW_NOT_FOUND;
  switch (display_card(s.display.adapter_kind).draw) {
    case FigureDraw::mode12: return drawn(s, pic, draw_grey(s, pic));
    case FigureDraw::mode13x: return drawn(s, pic, draw_colour(s, pic));
    default: return drawn(s, pic, draw_mode13(s, pic));
  }
}

}  // namespace

bool is_scf_picture(std::string_view path) {
  const std::size_t dot = path.find('.');
  if (dot == std::string_view::npos || path.size() < dot + 4) return false;
  const std::string_view ext = path.substr(dot + 1, 3);
  auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
  return lower(ext[0]) == 's' && lower(ext[1]) == 'c' && lower(ext[2]) == 'f';
}

std::array<std::uint8_t, 256> grey_map(const ImagePalette& palette) {
  std::array<std::uint8_t, 256> map{};
  for (std::size_t i = 0; i < map.size(); ++i) {
    const int lum = (30 * palette[i * 3] + 59 * palette[i * 3 + 1] + 11 * palette[i * 3 + 2] + 50) / 100;
    int best = 0;
    for (int k = 0; k < 16; ++k) {
      const int dist = std::abs(GREY_LEVELS[static_cast<std::size_t>(k)] - lum);
      if (dist <= std::abs(GREY_LEVELS[static_cast<std::size_t>(best)] - lum)) best = k;
    }
    map[i] = static_cast<std::uint8_t>(best);
  }
  return map;
}

int display_standard_vga(FigureScreen& s, std::string_view path, int reason) {
  ImageDecoder pic;
  if (!open_picture(s, path, pic)) return DRAW_NOT_FOUND;
  DisplayState& d = s.display;
  if (reason == REASON_FIRST) {
    d.standard_display = true;
    d.grey = is_grey(pic.palette());
  } else if (reason == REASON_TOGGLE) {
    d.grey = !d.grey;
  }
  return drawn(s, pic, d.grey ? draw_grey(s, pic) : draw_colour(s, pic));
}

int display_image(FigureScreen& s, std::string_view path) {
  s.unread.clear();
  // No other picture format can be drawn: the figure ends at once, as if stopped.
  if (!is_scf_picture(path)) return DRAW_STOPPED;
  DisplayState& d = s.display;
  const DisplayCard& card = display_card(d.adapter_kind);
  switch (card.draw) {
    case FigureDraw::mode12:
    case FigureDraw::mode13:
    case FigureDraw::mode13x: return forced_display(s, path);
    case FigureDraw::nothing: return 0;
    case FigureDraw::standard: return display_standard_vga(s, path, REASON_FIRST);
    case FigureDraw::super_vga: break;
  }
  if (card.mode_bios != ModeBios::vesa && d.image_mode == 0x13) {
    // The reduced mode of a card without its extended memory is plain mode 13h: 640-pixel
    // rows through banks would only scramble it, so the standard display draws the picture.
    return display_standard_vga(s, path, REASON_FIRST);
  }
  ImageDecoder pic;
  if (!open_picture(s, path, pic)) return DRAW_NOT_FOUND;
  // A card with a 640 x 400 mode of its own shows that one without its extended memory.
  const bool reduced = !d.extended_chipset && card.reduced_mode != 0x13;
  // A kind without bank selection cannot reach past the first 64 KB; the 640 x 400 modes take
  // only plain pictures.
  if (set_image_mode(d, s.adapter) != 0 || !card.bank || (reduced && pic.compressed()))
    return display_standard_vga(s, path, REASON_FIRST);
  d.bank = 0;
  next_bank(d, s.adapter);
  load_dac_palette(s.adapter, pic.palette());
  if (reduced) draw_640x400(s, pic);
  else draw_super_vga(s, pic);
  return drawn(s, pic, 0);
}

}  // namespace qf
