// Figures: the builder turns ordinary pictures (netpbm .ppm, .pgm, .pnm) into the
// disc's picture files (.scf), whose byte grammar is in format/picture_format.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/picture_format.h"

namespace qfmkdisc {

constexpr unsigned FIGURE_WIDTH = qf::IMAGE_WIDTH;
constexpr unsigned FIGURE_HEIGHT = qf::IMAGE_HEIGHT;

struct Picture {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<std::uint8_t> rgb;  // 8 bits per channel, rows top first
};

// Reads a netpbm picture: P2, P3 (text) or P5, P6 (binary), grey or colour.
bool read_netpbm(const std::string& bytes, Picture& picture, std::string& error);

struct Figure {
  qf::ImagePalette palette{};                      // 6-bit values
  std::vector<std::uint8_t> pixels;                // 640 x 480 indexes
};

// The picture scaled to fit 640 x 480 (keeping its proportions), centred on black,
// with a palette of at most 256 colours: its own when it has no more, else a cube of
// colours and greys.
Figure fit_picture(const Picture& picture);

// The .scf file of a figure: compressed when that is smaller and within the format's
// limits (checked by decoding it again), plain otherwise.
std::string scf_bytes(const Figure& figure);

// Decodes an .scf file as the program does; false when the program could not show it whole.
bool decode_scf(const std::string& bytes, Figure& figure);

}  // namespace qfmkdisc
