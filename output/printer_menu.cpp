#include "output/printer_menu.h"

namespace qf {
KeyCode run_printer_menu(Program&, int, int&) { return 0; }
}  // namespace qf
