#include "search/browse.h"

namespace qf {
KeyCode run_browse_menu(Program&, int, int&) { return 0; }
}  // namespace qf
