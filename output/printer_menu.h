#pragma once
#include "output/output_state.h"
#include "ui/keys.h"
#include "ui/window_id.h"

namespace qf {
struct Screen;
// The Printer entry of the main bar: printer type and port.
KeyCode run_printer_menu(Screen& s, PrinterSettings& settings, WindowId menu, int& row);
}  // namespace qf
