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
// COLORTERM variable, the locale's character set, and its answers to the queries: the graphics
// it shows, and a character cell's size in pixels (0 where it did not tell).
struct TerminalAbilities {
  int colours = 0;
  std::string colorterm;
  bool utf8 = true;
  bool answers_sixels = false;
  bool answers_kitty = false;
  int cell_width = 0, cell_height = 0;  // from the cell size report
  int area_width = 0, area_height = 0;  // from the text area report, the fallback
};

// The terminal's size in cells, and a cell's size in pixels (0 where it is not known).
struct TerminalSize {
  int columns = 0, rows = 0;
  int cell_width = 0, cell_height = 0;
  bool cell_known() const { return cell_width > 0 && cell_height > 0; }
};

// The look of a figure in that terminal: 24-bit colour only when COLORTERM says so, else the
// description's count; pixel graphics only when the terminal answered for them.
TerminalLook choose_terminal_look(const TerminalAbilities& abilities);

// Whether the program runs inside a terminal multiplexer (tmux, screen), which takes an
// application string (ESC _) for the window's title: the kitty query is not sent there.
bool inside_multiplexer(std::string_view term, bool tmux_set, bool sty_set);

// The queries: kitty graphics (outside a multiplexer), the cell size in pixels (CSI 16 t) and
// the text area in pixels (CSI 14 t, for terminals that answer only that one), and last the
// device attributes, which every terminal answers, so that the answers end there.
std::string terminal_queries(bool multiplexer);
// The answers read so far: true once they are complete (the device attributes have come).
// `typed` gets what is no part of an answer: keys typed meanwhile.
bool read_terminal_answers(std::string_view answers, TerminalAbilities& abilities, std::string& typed);

// The terminal's cell size: the size its window reports where it does, else its answers.
TerminalSize with_cell_size(TerminalSize size, const TerminalAbilities& abilities);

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

// The picture as the terminal shows it, drawn by `pictures`: at 4:3 from the top-left cell,
// inside every row but the last, which holds the key hint (cut to the width) where there is
// one. The last row stays free either way: a pixel picture that reached it would scroll the
// screen. Sixels are drawn at the cell size, so where that is unknown the picture is drawn in
// character cells instead.
std::string terminal_picture(TerminalPictures& pictures, const Frame& frame, TerminalLook look,
                             const TerminalSize& size, std::string_view hint);

}  // namespace qf::platform
