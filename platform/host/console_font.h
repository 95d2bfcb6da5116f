#pragma once
// The font the window draws the text screen in: a console font of the host, read at start.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/text_font.h"

namespace qf::platform {

// The console fonts looked for, in order: the VGA fonts of 8 x 16 that Debian's console fonts
// (the console-setup-linux package) hold, the one with the most of code page 437 first.
std::vector<std::filesystem::path> console_font_candidates();

// The first of the fonts that reads, with the built-in glyphs for the codes it lacks; the
// built-in font when none reads. `source` is the file's path, or "built-in".
TextFont load_text_font(const std::vector<std::filesystem::path>& candidates, std::string& source);

}  // namespace qf::platform
