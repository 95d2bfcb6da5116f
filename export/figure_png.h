#pragma once
// A figure of the disc as a PNG file: the frame the figure screen shows on the Super VGA
// display (drawn on an emulated card, so its pixels are the ones a user sees), kept in the
// picture's own palette.
#include <string>
#include <string_view>
#include <vector>

#include "documents/document_store.h"
#include "figures/image_decoder.h"
#include "platform/file_encoders.h"
#include "platform/vga/emulated_vga.h"

namespace qf {

struct FigureFrame {
  platform::Frame frame;  // DAC values, 0..63
  ImagePalette palette{};
};

// Draws the picture at the first of `paths` that opens; false with a message for a picture
// that opens nowhere, is not one the figure screen draws, is damaged or cannot be read whole.
// `cause` is what kept it from being read, which may have struck other files too (a disc image
// cut short); it is left empty for a picture that was read.
bool draw_figure(DocumentStore& store, const std::vector<std::string>& paths, FigureFrame& out, std::string& error,
                 std::string& cause);

// The PNG bytes of a frame: indexed in the picture's palette when every pixel is one of its
// colours, else plain RGB; each 0..63 value scaled to 0..255.
bool png_of_frame(const FigureFrame& figure, platform::PngEncoder& encoder, std::string& png, std::string& error);

// A DAC value (0..63) as the 8-bit value the PNG holds.
constexpr unsigned char png_level(unsigned char dac) { return static_cast<unsigned char>((dac * 255 + 31) / 63); }

}  // namespace qf
