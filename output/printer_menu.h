#pragma once
#include "ui/keys.h"
#include "ui/window_id.h"

namespace qf {
struct Program;
// The Printer entry of the main bar: printer type and port.
KeyCode run_printer_menu(Program& p, WindowId menu, int& row);
}  // namespace qf
