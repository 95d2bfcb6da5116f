#pragma once
#include "ui/keys.h"

namespace qf {
struct Program;
// The Printer entry of the main bar: printer type and port.
KeyCode run_printer_menu(Program& p, int menu_number, int& row);
}  // namespace qf
