#pragma once
// Drawing a picture on the adapter: the Super VGA display (640 x 480 in its own 256 colours,
// through the banks), the standard VGA displays (colour at 360 x 480, or 16 grey levels at
// 640 x 480) and the displays forced on the command line.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "figures/display_state.h"
#include "figures/image_decoder.h"
#include "platform/display_adapter.h"

namespace qf {

// What drawing a picture reaches.
struct FigureScreen {
  DisplayState& display;
  platform::DisplayAdapter& adapter;
  // Opens the picture at a path (through the disc's layout, or a file of its own).
  std::function<ImageDecoder(std::string_view path)> open;
  // Reads every key waiting; true when one of them was Escape.
  std::function<bool()> escape_typed;
  // Why the picture opened last could not be read whole (unread_reason), for the dialog that
  // says so; empty when it was, or when it is not there.
  std::string unread = {};
};

inline constexpr std::array<std::uint8_t, 16> GREY_LEVELS{0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// Results of the drawing besides 0 (drawn).
inline constexpr int DRAW_STOPPED = -1;    // Escape while a standard display was drawing
inline constexpr int DRAW_NOT_FOUND = -2;  // the picture cannot be opened, or read as far as its pixels

// True for a path whose extension (the three characters after its first full stop) is "scf",
// in either case: the one picture format that is drawn and printed.
bool is_scf_picture(std::string_view path);

// The grey index (0..15) of each palette entry: the level nearest its luminance.
std::array<std::uint8_t, 256> grey_map(const ImagePalette& palette);

int display_image(FigureScreen& s, std::string_view path);
// reason: 1 first display, 2 grey and colour swapped, 3 drawn again.
int display_standard_vga(FigureScreen& s, std::string_view path, int reason);

}  // namespace qf
