#include "catalogue/contents.h"

namespace qf {
void prepare_contents(Program&, int) {}
KeyCode show_contents(Program&, int) { return 0; }
}  // namespace qf
