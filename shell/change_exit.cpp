#include "shell/change_exit.h"

namespace qf {
KeyCode run_change_exit_menu(Program&) { return 0; }
}  // namespace qf
