/*
 * Resets attributes, deletes kitty images if that look drew them, then homes and clears.
 */
#include "platform/host/terminal_picture.h"

namespace qf::platform {

std::string terminal_picture_erase(const TerminalLook& look) {
  std::string out = "\x1b[0m";
  if (look.graphics == TerminalGraphics::kitty) out += "\x1b_Ga=d\x1b\\";
  return out + "\x1b[H\x1b[2J";
}

}  // namespace qf::platform
