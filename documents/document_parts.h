#pragma once
// What the screens of a document use of the run: the viewer, its F9 selections, the table viewer
// and the figure screen, with the printouts, copies and audio clips they start.
#include <string_view>

namespace qf {

struct Screen;
struct DocumentState;
struct DiscState;
struct DisplayState;
struct PrinterSettings;
struct OutputState;

struct DocumentParts {
  Screen& screen;
  DocumentState& documents;
  DiscState& disc;        // the audio clips of the selections and of the figures
  DisplayState& display;  // the card the figures are drawn on
  PrinterSettings& printer;
  OutputState& output;
  std::string_view database_title;  // named by the printouts and copies
  int text_mode = 3;                // the text mode the screen goes back to after a figure
};

}  // namespace qf
