// The terminal-picture module: figures drawn in the terminal by libchafa.
#include <chafa.h>

#include <algorithm>
#include <vector>

#include "platform/host/terminal_picture.h"

namespace qf::platform {

namespace {

ChafaCanvasMode canvas_mode(TerminalColours colours) {
  switch (colours) {
    case TerminalColours::direct: return CHAFA_CANVAS_MODE_TRUECOLOR;
    case TerminalColours::colours256: return CHAFA_CANVAS_MODE_INDEXED_240;
    case TerminalColours::colours16: return CHAFA_CANVAS_MODE_INDEXED_16;
    case TerminalColours::colours8: return CHAFA_CANVAS_MODE_INDEXED_8;
    case TerminalColours::none: return CHAFA_CANVAS_MODE_FGBG;
  }
  return CHAFA_CANVAS_MODE_TRUECOLOR;
}

// The canvas is printed with the sequences of the widest terminal the database knows; the look
// (the canvas's mode) decides which of them are used.
ChafaTermInfo* full_term_info() { return chafa_term_db_get_fallback_info(chafa_term_db_get_default()); }

std::string draw(const Frame& frame, const TerminalLook& look, int columns, int rows, int cell_width_px,
                             int cell_height_px) {
  if (frame.width <= 0 || frame.height <= 0 || columns <= 0 || rows <= 0) return {};
  // The monitor shows every mode at 4:3, whatever its number of pixels.
  const bool sized = cell_width_px > 0 && cell_height_px > 0;
  const double cell_ratio = sized ? static_cast<double>(cell_height_px) / cell_width_px : 2.0;
  int width = columns;
  int height = static_cast<int>(width * 3.0 / 4.0 / cell_ratio + 0.5);
  if (height > rows) {
    height = rows;
    width = std::min(columns, static_cast<int>(height * cell_ratio * 4.0 / 3.0 + 0.5));
  }
  width = std::max(width, 1);
  height = std::max(height, 1);

  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, width, height);
  switch (look.graphics) {
    case TerminalGraphics::kitty: chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_KITTY); break;
    case TerminalGraphics::sixels: chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SIXELS); break;
    case TerminalGraphics::blocks: chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS); break;
  }
  if (look.graphics != TerminalGraphics::blocks)
    chafa_canvas_config_set_cell_geometry(config, sized ? cell_width_px : 10, sized ? cell_height_px : 20);
  chafa_canvas_config_set_canvas_mode(config, canvas_mode(look.colours));
  ChafaSymbolMap* symbols = chafa_symbol_map_new();
  chafa_symbol_map_add_by_tags(symbols, static_cast<ChafaSymbolTags>(
                                            look.unicode ? CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE
                                                         : CHAFA_SYMBOL_TAG_ASCII));
  chafa_canvas_config_set_symbol_map(config, symbols);
  ChafaCanvas* canvas = chafa_canvas_new(config);

  std::vector<std::uint8_t> rgb(frame.rgb.size());
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(frame.rgb[i] * 255 / 63);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, rgb.data(), frame.width, frame.height, frame.width * 3);
  ChafaTermInfo* info = full_term_info();
  GString* printed = chafa_canvas_print(canvas, info);
  const std::string text(printed->str, printed->len);
  g_string_free(printed, TRUE);
  chafa_term_info_unref(info);
  chafa_canvas_unref(canvas);
  chafa_symbol_map_unref(symbols);
  chafa_canvas_config_unref(config);

  // Each row of cells gets a cursor move of its own: the terminal's line ends do not return
  // the cursor to the first column while the program has it.
  // Around the picture the screen is black, as a monitor's is; without colours it is blank.
  std::string out = look.colours == TerminalColours::none ? "\x1b[0m\x1b[H\x1b[2J\x1b[1;1H" : "\x1b[0;40m\x1b[H\x1b[2J\x1b[0m\x1b[1;1H";
  if (look.graphics != TerminalGraphics::blocks) return out + text;
  int row = 1;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    out += text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (end == std::string::npos) break;
    out += "\x1b[0m\x1b[" + std::to_string(++row) + ";1H";
    start = end + 1;
  }
  return out + "\x1b[0m";
}

class ChafaPictures : public TerminalPictures {
 public:
  std::string picture(const Frame& frame, const TerminalLook& look, int columns, int rows, int cell_width_px,
                      int cell_height_px) override {
    return draw(frame, look, columns, rows, cell_width_px, cell_height_px);
  }
};

}  // namespace

QF_HOST_MODULE_FACTORY TerminalPictures* qf_open_terminal_pictures() { return new ChafaPictures; }

}  // namespace qf::platform
