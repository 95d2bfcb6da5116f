#pragma once
// A picture shown full-screen in a graphics mode.
#include <string_view>

#include "documents/document_parts.h"

namespace qf {

struct Screen;
struct DisplayState;

// Shows the picture at `path`, with its keys: F7 prints it, Enter plays its sound again.
// `sound` is an audio clip to play with it (empty for none) and
// `document_directory` the directory of the document it belongs to ("\QF\dddd\"). Returns -1
// when pictures cannot be shown at all, 0 after Escape or an error, 1 after F3, 2 after
// Shift-F3. The caller redraws the screen.
int show_figure(const DocumentParts& parts, std::string_view path, std::string_view sound, std::string_view document_directory);

// Draws a picture file of its own (such as \publish.scf) full-screen and leaves it on the
// screen: 0 drawn, -1 stopped by Escape, -2 not found.
int show_full_screen_picture(Screen& s, DisplayState& display, std::string_view path);
// Back to the text mode the program started in (`mode`); the caller redraws its screen.
void return_to_text_mode(Screen& s, int mode);

}  // namespace qf
