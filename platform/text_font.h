#pragma once
// The character set of the text mode as a window draws it: 8 x 16 glyphs of code page 437.
// They are read from a console font (PSF, as Linux consoles load them, gzip-compressed or not)
// and, for every code the font lacks, taken from the built-in glyphs of the VGA text font.
//
// A console font file, version 1:
//   36 04, mode (bit 0: 512 glyphs, else 256; bit 1 or 2: a Unicode table follows), bytes a
//   glyph (its height: each row is one byte), the glyphs, then the table: for each glyph its
//   code points as 16-bit little-endian numbers, FFFE before sequences (not used here), FFFF
//   at its end.
// Version 2:
//   72 B5 4A 86, then 32-bit little-endian version, header size, flags (bit 0: a Unicode table
//   follows), glyph count, bytes a glyph, height, width; the glyphs at the header's end; then
//   the table: for each glyph its characters in UTF-8, FE before sequences, FF at its end.
// A font without a table holds its glyphs in code page 437 order. Only 8 x 16 fonts are taken.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace qf::platform {

inline constexpr int GLYPH_WIDTH = 8;
inline constexpr int GLYPH_HEIGHT = 16;
// The most a font file may be once inflated (a font of 512 glyphs and its table is about 20 KB).
inline constexpr std::size_t MAX_FONT_BYTES = 1 << 20;

using GlyphRows = std::array<std::uint8_t, GLYPH_HEIGHT>;  // rows from the top, the leftmost pixel the top bit

struct TextFont {
  std::array<GlyphRows, 256> glyphs{};
  int from_file = 0;  // how many of the 256 came from a font file; the rest are built in
};

// The VGA text font's glyphs, built into the program.
const TextFont& builtin_text_font();

// The font in a console font file's bytes (gzip-compressed or not), or nothing and why.
std::optional<TextFont> read_console_font(std::span<const std::uint8_t> file, std::string& error);

}  // namespace qf::platform
