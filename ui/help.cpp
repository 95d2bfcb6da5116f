#include "ui/help.h"

#include "shell/program.h"

namespace qf {

void show_help(Program&, int) {}

}  // namespace qf
