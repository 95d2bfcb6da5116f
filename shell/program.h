#pragma once
// All state of one run of the program. Each subsystem keeps its part in a struct of its own;
// a test makes a fresh Program for every run.
#include "catalogue/catalogue_state.h"
#include "catalogue/contents_state.h"
#include "disc/disc_state.h"
#include "documents/document_state.h"
#include "figures/display_state.h"
#include "output/output_state.h"
#include "platform/platform.h"
#include "search/search_state.h"
#include "shell/shell_state.h"
#include "ui/help_state.h"
#include "ui/screen.h"
#include "ui/ui_state.h"

namespace qf {

struct Program {
  explicit Program(platform::Platform& p) : platform(p) {}
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  platform::Platform& platform;
  UiState ui;
  HelpState help;
  MessageState messages;
  ShellState shell;
  DiscState disc;
  CatalogueState catalogue;
  ContentsState contents;
  EntryList entries;
  DocumentState documents;
  SearchState search;
  PrinterSettings printer;
  OutputState output;
  DisplayState display;
  Screen screen{platform, ui, help, messages};

  // Whatever draws or reads keys takes the screen; a caller holding the whole program passes it.
  operator Screen&() { return screen; }
};

}  // namespace qf
