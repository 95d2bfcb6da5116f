#pragma once
// A figure drawn inside the terminal when there is no desktop: sixel or kitty graphics where
// the terminal answers for them, else Unicode blocks (ASCII outside a UTF-8 locale) in as many
// colours as the terminal shows. The drawing is the terminal-picture module's (libchafa).
#include <memory>
#include <string>
#include <string_view>

#include "platform/host/host_modules.h"
#include "platform/vga/emulated_vga.h"

namespace qf::platform {

enum class TerminalGraphics { kitty, sixels, blocks };
enum class TerminalColours { direct, colours256, colours16, colours8, none };

struct TerminalLook {
  TerminalGraphics graphics = TerminalGraphics::blocks;
  TerminalColours colours = TerminalColours::direct;
  bool unicode = true;  // block characters; else ASCII characters only
};

// What the terminal says of itself: its description's colour count (0 or less for none), the
// COLORTERM variable, the locale's character set, and its answers to the graphics queries.
struct TerminalAbilities {
  int colours = 0;
  std::string colorterm;
  bool utf8 = true;
  bool answers_sixels = false;
  bool answers_kitty = false;
};

// The look of a figure in that terminal: 24-bit colour only when COLORTERM says so, else the
// description's count; pixel graphics only when the terminal answered for them.
TerminalLook choose_terminal_look(const TerminalAbilities& abilities);

// The queries that ask a terminal for kitty graphics and for its device attributes (which
// every terminal answers, last, so that the answers end there).
inline constexpr std::string_view TERMINAL_GRAPHICS_QUERY = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c";
// The answers read so far: true once they are complete (the device attributes have come).
bool read_graphics_answers(std::string_view answers, TerminalAbilities& abilities);

class TerminalPictures {
 public:
  virtual ~TerminalPictures() = default;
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
