#pragma once
// A figure drawn inside the terminal when there is no desktop: sixel or kitty graphics where
// the terminal has them, else Unicode blocks in as many colours as the terminal shows.
#include <string>

#include "platform/vga/emulated_vga.h"

namespace qf::platform {

enum class TerminalGraphics { kitty, sixels, blocks };
enum class TerminalColours { direct, colours256, colours16, colours8 };

struct TerminalLook {
  TerminalGraphics graphics = TerminalGraphics::blocks;
  TerminalColours colours = TerminalColours::direct;
};

// What the terminal of this environment (TERM, COLORTERM and the like) can show.
TerminalLook detect_terminal_look(char** environment);

// The bytes that draw the frame at 4:3 from the top left of a terminal of that many cells,
// each row of cells placed by a cursor move of its own. Cells of an unknown pixel size (0)
// are taken to be twice as high as wide.
std::string terminal_picture(const Frame& frame, const TerminalLook& look, int columns, int rows,
                             int cell_width_px, int cell_height_px);

// The bytes that take a picture of that look off the terminal again (a kitty image stays
// over the text until deleted).
std::string terminal_picture_erase(const TerminalLook& look);

}  // namespace qf::platform
