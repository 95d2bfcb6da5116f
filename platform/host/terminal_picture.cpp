#include "platform/host/terminal_picture.h"

namespace qf::platform {

TerminalLook choose_terminal_look(const TerminalAbilities& a) {
  TerminalLook look;
  look.graphics = a.answers_kitty ? TerminalGraphics::kitty : a.answers_sixels ? TerminalGraphics::sixels
                                                                              : TerminalGraphics::blocks;
  look.unicode = a.utf8;
  const bool direct = a.colorterm == "truecolor" || a.colorterm == "24bit";
  if (a.colours <= 0) look.colours = TerminalColours::none;
  else if (direct) look.colours = TerminalColours::direct;
  else if (a.colours >= 256) look.colours = TerminalColours::colours256;
  else if (a.colours >= 16) look.colours = TerminalColours::colours16;
  else if (a.colours >= 8) look.colours = TerminalColours::colours8;
  else look.colours = TerminalColours::none;
  return look;
}

bool read_graphics_answers(std::string_view answers, TerminalAbilities& abilities) {
  // Kitty graphics: ESC _ G i=31;OK ESC \ (an error message instead of OK is no graphics).
  abilities.answers_kitty = answers.find("\x1b_Gi=31;OK") != std::string_view::npos;
  // Device attributes: ESC [ ? 62 ; 4 ; 22 c, where 4 is sixel graphics.
  const std::size_t at = answers.find("\x1b[?");
  if (at == std::string_view::npos) return false;
  const std::size_t end = answers.find('c', at);
  if (end == std::string_view::npos) return false;
  const std::string_view params = answers.substr(at + 3, end - at - 3);
  abilities.answers_sixels = false;
  std::size_t start = 0;
  while (start <= params.size()) {
    std::size_t semi = params.find(';', start);
    if (semi == std::string_view::npos) semi = params.size();
    if (params.substr(start, semi - start) == "4") abilities.answers_sixels = true;
    start = semi + 1;
  }
  return true;
}

std::string terminal_picture_erase(const TerminalLook& look) {
  std::string out = "\x1b[0m";
  if (look.graphics == TerminalGraphics::kitty) out += "\x1b_Ga=d\x1b\\";
  return out + "\x1b[H\x1b[2J";
}

}  // namespace qf::platform
