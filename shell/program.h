#pragma once
// One run of the program: its state and the screen it draws on. A test makes a fresh Program
// for every run.
#include "catalogue/database_choice.h"
#include "documents/document_parts.h"
#include "shell/run_state.h"
#include "ui/screen.h"

namespace qf {

struct Program : RunState {
  explicit Program(platform::Platform& p) : RunState(p) {}

  Screen screen{platform, ui, help, messages, {}};

  // Whatever draws or reads keys takes the screen; a caller holding the whole program passes it.
  operator Screen&() { return screen; }
  // The document screens take their parts of the run.
  operator DocumentParts() {
    return {screen, documents, disc, display, printer, output, current_database_title(catalogue), shell.startup_display_mode};
  }
};

}  // namespace qf
