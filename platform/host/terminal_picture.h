#pragma once
// A figure drawn inside the terminal when there is no desktop: sixel or kitty graphics where
// the terminal has them, else Unicode blocks in as many colours as the terminal shows. The
// drawing is the terminal-picture module's (libchafa).
#include <memory>
#include <string>

#include "platform/host/host_modules.h"
#include "platform/vga/emulated_vga.h"

namespace qf::platform {

enum class TerminalGraphics { kitty, sixels, blocks };
enum class TerminalColours { direct, colours256, colours16, colours8 };

struct TerminalLook {
  TerminalGraphics graphics = TerminalGraphics::blocks;
  TerminalColours colours = TerminalColours::direct;
};

class TerminalPictures {
 public:
  virtual ~TerminalPictures() = default;
  // What the terminal of this environment (TERM, COLORTERM and the like) can show.
  virtual TerminalLook look(char** environment) = 0;
  // The bytes that draw the frame at 4:3 from the top left of a terminal of that many cells,
  // each row of cells placed by a cursor move of its own. Cells of an unknown pixel size (0)
  // are taken to be twice as high as wide.
  virtual std::string picture(const Frame& frame, const TerminalLook& look, int columns, int rows, int cell_width_px,
                              int cell_height_px) = 0;
};

// The terminal-picture module and its factory.
inline constexpr const char* TERMINAL_PICTURE_MODULE = "qf-terminal-picture.so";
inline constexpr const char* TERMINAL_PICTURE_FACTORY = "qf_open_terminal_pictures";
QF_HOST_MODULE_FACTORY TerminalPictures* qf_open_terminal_pictures();

// The module's drawing, or null without the module.
inline std::unique_ptr<TerminalPictures> open_terminal_pictures(const ModuleFolders& modules) {
  return open_host_module<TerminalPictures>(modules, TERMINAL_PICTURE_MODULE, TERMINAL_PICTURE_FACTORY);
}

// The bytes that take a picture of that look off the terminal again (a kitty image stays
// over the text until deleted).
std::string terminal_picture_erase(const TerminalLook& look);

}  // namespace qf::platform
