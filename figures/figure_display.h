#pragma once
// A picture shown full-screen in a graphics mode.
#include <string_view>

#include "documents/document_parts.h"

namespace qf {

struct Screen;
struct DisplayState;

// How the figure screen was left: closed (Escape, or an error the user has been shown), the
// next or the previous figure is wanted (F3, Shift-F3), or this display cannot show pictures at
// all (the user has been told).
enum class FigureResult { closed, next, previous, refused };

// Shows the picture at `path`, with its keys: F7 prints it, Enter plays its sound again.
// `sound` is an audio clip to play with it (empty for none) and
// `document_directory` the directory of the document it belongs to ("\QF\dddd\"). The caller
// redraws the screen.
FigureResult show_figure(const DocumentParts& parts, std::string_view path, std::string_view sound,
                         std::string_view document_directory);

// Draws a picture file of its own (such as \publish.scf) full-screen and leaves it on the
// screen, for the caller to go back to the text mode when it is done with it.
void show_full_screen_picture(Screen& s, DisplayState& display, std::string_view path);
// Back to the text mode the program started in (`mode`); the caller redraws its screen.
void return_to_text_mode(Screen& s, int mode);

}  // namespace qf
