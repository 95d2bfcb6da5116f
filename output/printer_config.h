#pragma once
// PRINTER.CFG: the printer settings kept between runs, six bytes in the start-up directory:
// printer_type, reserved, port as 16-bit little-endian words.
#include "output/output_state.h"
#include "platform/dos.h"

namespace qf {

struct Screen;

inline constexpr int PRINTER_CONFIG_SIZE = 6;

// Reads the settings; a missing or short file gives the defaults.
PrinterSettings load_printer_settings(platform::Dos& dos);
// Writes the settings; 0, or -1 after telling the user that they could not be written.
int save_printer_settings(Screen& s, const PrinterSettings& settings);

}  // namespace qf
