#include "catalogue/contents.h"

#include "shell/program.h"

namespace qf {
void prepare_contents(Program&, int) {}
KeyCode show_contents(Program&, int) { return 0; }
void reset_contents_positions(Program& p) {
  for (SavedPosition& s : p.contents.saved) s = SavedPosition{};
}
}  // namespace qf
