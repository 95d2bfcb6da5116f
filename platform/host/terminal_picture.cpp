/*
 * Works out what a terminal can draw and builds the bytes that put a figure on it. The queries go
 * out first; their answers, mixed with typed keys, are sorted into abilities, from which the look
 * is chosen and a missing cell size filled in. The picture and its hint then become one string.
 * Sending the strings and gathering the answers is left to the caller.
 */
#include "platform/host/terminal_picture.h"

#include <string>
#include <vector>

#include "platform/host/sequence_parameters.h"

namespace qf::platform {

TerminalLook choose_terminal_look(const TerminalAbilities& a) {
  TerminalLook look;
  look.graphics = a.answers_kitty ? TerminalGraphics::kitty : a.answers_sixels ? TerminalGraphics::sixels
                                                                              : TerminalGraphics::blocks;
  look.unicode = a.utf8;
  const bool direct = a.colorterm == "truecolor" || a.colorterm == "24bit";
  // The order matters: a colour count of 0 gives no colours even when COLORTERM says truecolor,
  // while a count of 8 with truecolor gives direct colour.
  if (a.colours <= 0) look.colours = TerminalColours::none;
  else if (direct) look.colours = TerminalColours::direct;
  else if (a.colours >= 256) look.colours = TerminalColours::colours256;
  else if (a.colours >= 16) look.colours = TerminalColours::colours16;
  else if (a.colours >= 8) look.colours = TerminalColours::colours8;
  else look.colours = TerminalColours::none;
  return look;
}

bool inside_multiplexer(std::string_view term, bool tmux_set, bool sty_set) {
  return tmux_set || sty_set || term.starts_with("tmux") || term.starts_with("screen");
}

std::string terminal_queries(bool multiplexer) {
  std::string q;
  if (!multiplexer) q += "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
  // The device attributes are asked for last because terminals answer in order and nearly all
  // answer this one: its reply shows that no earlier answer is still to come, even where a
  // question was ignored.
  return q + "\x1b[16t\x1b[14t\x1b[c";
}

// True once the device attributes have been answered. Each call starts over, clearing `typed` and
// both graphics flags, so the caller passes everything received so far, not just the newest bytes.
// A sequence cut off at the end is left out of `typed`. The cell and area sizes are not cleared.
bool read_terminal_answers(std::string_view answers, TerminalAbilities& a, std::string& typed) {
  bool complete = false;
  typed.clear();
  a.answers_kitty = a.answers_sixels = false;
  std::size_t at = 0;
  while (at < answers.size()) {
    const std::string_view rest = answers.substr(at);
    if (rest.starts_with("\x1b_")) {
      // An application string: the kitty answer, ESC _ G i=31;OK ESC \ (an error message in
      // place of OK is no graphics). Unfinished, it is still coming.
      const std::size_t end = rest.find("\x1b\\");
      if (end == std::string_view::npos) break;
      if (rest.substr(0, end).starts_with("\x1b_Gi=31;OK")) a.answers_kitty = true;
      at += end + 2;
      continue;
    }
    if (rest.starts_with("\x1b[")) {
      std::size_t end = 2;
      // Bytes 0x20 to 0x3F are parameters and intermediates; the first byte outside that range
      // ends the sequence. ESC [ 6 ; 20 ; 10 t thus has the parameters 6;20;10 and the final byte
      // t, a cell 20 high and 10 wide.
      while (end < rest.size() && static_cast<unsigned char>(rest[end]) >= 0x20 && static_cast<unsigned char>(rest[end]) < 0x40)
        ++end;
      if (end == rest.size()) break;
      const char final_byte = rest[end];
      const std::string_view params = rest.substr(2, end - 2);
      if (final_byte == 'c' && params.starts_with("?")) {
        // The device attributes, ESC [ ? 62 ; 4 ; 22 c, where 4 is sixel graphics.
        for (int n : sequence_parameters(params.substr(1)))
          if (n == 4) a.answers_sixels = true;
        complete = true;
      } else if (final_byte == 't') {
        // A window report: ESC [ 6 ; height ; width t, a cell in pixels; ESC [ 4 ; ... t, the
        // text area; no key ends so.
        const std::vector<int> n = sequence_parameters(params);
        if (n.size() == 3 && (n[0] == 6 || n[0] == 4) && n[1] > 0 && n[2] > 0) {
          if (n[0] == 6) {
            a.cell_height = n[1];
            a.cell_width = n[2];
          } else {
            a.area_height = n[1];
            a.area_width = n[2];
          }
        }
      } else {
        typed.append(rest.substr(0, end + 1));  // a key's sequence
      }
      at += end + 1;
      continue;
    }
    typed.push_back(rest[0]);
    ++at;
  }
  return complete;
}

TerminalSize with_cell_size(TerminalSize size, const TerminalAbilities& a) {
  if (size.cell_known()) return size;
  if (a.cell_width > 0 && a.cell_height > 0) {
    size.cell_width = a.cell_width;
    size.cell_height = a.cell_height;
  } else if (a.area_width > 0 && a.area_height > 0 && size.columns > 0 && size.rows > 0) {
    // Rounded down so that the columns together never exceed the area: 805 pixels over 80 columns
    // give cells 10 wide, with 5 pixels left over.
    size.cell_width = a.area_width / size.columns;
    size.cell_height = a.area_height / size.rows;
  }
  return size;
}

std::string terminal_picture_erase(const TerminalLook& look) {
  std::string out = "\x1b[0m";
  if (look.graphics == TerminalGraphics::kitty) out += "\x1b_Ga=d\x1b\\";
  return out + "\x1b[H\x1b[2J";
}

std::string terminal_picture(TerminalPictures& pictures, const Frame& frame, TerminalLook look,
                             const TerminalSize& size, std::string_view hint) {
  if (size.columns <= 0 || size.rows <= 0) return {};
  // Sixels are measured in pixels, so without a cell size they cannot be fitted to the rows and
  // columns. The look is a copy, so the change to blocks holds for this call alone.
  if (look.graphics == TerminalGraphics::sixels && !size.cell_known()) look.graphics = TerminalGraphics::blocks;
  // The bottom row is kept free for the hint. A screen of one row gives it to the picture, and the
  // hint is then left out below.
  const int rows = size.rows > 1 ? size.rows - 1 : 1;
  std::string out = pictures.picture(frame, look, size.columns, rows, size.cell_width, size.cell_height);
  if (out.empty() || hint.empty() || size.rows < 2) return out;
  // The hint as the status line shows it, centred, white on red (reverse video without
  // colours); short of the last column, which would leave the cursor waiting to wrap.
  const std::string_view shown = hint.substr(0, static_cast<std::size_t>(size.columns - 1));
  // Columns count from 1. On 80 columns a hint of 20 bytes starts at (79 - 20) / 2 + 1 = 30; one
  // cut to 79 starts at 1 and ends in column 79.
  const int column = (size.columns - 1 - static_cast<int>(shown.size())) / 2 + 1;
  out += "\x1b[0m\x1b[" + std::to_string(size.rows) + ";" + std::to_string(column) + "H";
  out += look.colours == TerminalColours::none ? "\x1b[7m" : "\x1b[1;37;41m";
  out += shown;
  return out + "\x1b[0m";
}

}  // namespace qf::platform
