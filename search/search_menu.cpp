#include "search/search_menu.h"

namespace qf {
KeyCode run_search_menu(Program&, int, int&) { return 0; }
}  // namespace qf
