#pragma once
// All state of one run of the program but the screen. Each subsystem keeps its part in a struct
// of its own; the shell hands each screen the parts it uses.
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
#include "ui/ui_state.h"

namespace qf {

struct RunState {
  explicit RunState(platform::Platform& p) : platform(p) {}
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  platform::Platform& platform;
  UiState ui;
  HelpState help;
  MessageState messages;
  ShellState shell;
  DiscState disc;
  CatalogueState catalogue;
  ContentsState contents;
  EntryList entries;  // the contents' lines
  EntryList titles;   // the title list's lines
  DocumentState documents;
  SearchState search;
  PrinterSettings printer;
  OutputState output;
  DisplayState display;
};

}  // namespace qf
