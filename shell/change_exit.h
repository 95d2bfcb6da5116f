#pragma once
#include "ui/keys.h"

namespace qf {
struct Program;
// The Change/Exit entry of the main bar: 13 ends the program, 27 restarts the disc loop,
// 7 after a cancelled dialog, or a key for the bar.
KeyCode run_change_exit_menu(Program& p);
}  // namespace qf
