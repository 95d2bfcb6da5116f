// Figures: the builder turns ordinary pictures (netpbm .ppm, .pgm, .pnm) into the
// disc's picture files (.scf):
//   offset 0    9 bytes   "QF FIGURE" (not read by the program)
//   offset 9    1 byte    80h: compressed; 00h: plain
//   offset 10   768 bytes the palette: 256 entries of red, green, blue, each 0..63
//   offset 778  plain:      640 x 480 palette indexes, top row first
//               compressed: u16 n, n u16 words of the code tree, then eight chunks
//                           (u16 length, that many bytes of code bits, most
//                           significant bit first) of 64 rows each, the last of 32.
// The pixels of a chunk are coded as the XOR of each pixel with the one before (0 at
// the chunk's start); the symbols 00h and FFh start a run: the next symbol + 1 is how
// many times the XOR with 00h or FFh is applied. A tree word from 1000h to 7FFFh is a
// leaf whose low byte is the symbol; any other word w is an inner node whose 1-child
// follows it and whose 0-child lies w / 2 words after that.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qfmkdisc {

constexpr unsigned FIGURE_WIDTH = 640;
constexpr unsigned FIGURE_HEIGHT = 480;

struct Picture {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<std::uint8_t> rgb;  // 8 bits per channel, rows top first
};

// Reads a netpbm picture: P2, P3 (text) or P5, P6 (binary), grey or colour.
bool read_netpbm(const std::string& bytes, Picture& picture, std::string& error);

struct Figure {
  std::array<std::uint8_t, 768> palette{};        // 6-bit values
  std::vector<std::uint8_t> pixels;                // 640 x 480 indexes
};

// The picture scaled to fit 640 x 480 (keeping its proportions), centred on black,
// with a palette of at most 256 colours: its own when it has no more, else a cube of
// colours and greys.
Figure fit_picture(const Picture& picture);

// The .scf file of a figure: compressed when that is smaller and within the format's
// limits (checked by decoding it again), plain otherwise.
std::string scf_bytes(const Figure& figure);

// Decodes an .scf file as the program does; false when it is too short to hold a
// picture.
bool decode_scf(const std::string& bytes, Figure& figure);

}  // namespace qfmkdisc
