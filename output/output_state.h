#pragma once
// Printer settings and the state of a print run.
#include <cstdint>

namespace qf {

inline constexpr int PRINTER_HP_LASERJET = 0;
inline constexpr int PRINTER_EPSON_24_PIN = 1;
inline constexpr int PRINTER_NOT_SUPPORTED = 2;

// Kept in PRINTER.CFG. A port other than 1-3 prints to PRN; reserved is only carried along.
struct PrinterSettings {
  std::uint16_t printer_type = 2;
  std::uint16_t reserved = 0;
  std::uint16_t port = 1;
};

inline constexpr std::uint16_t PRINT_NO_ERROR = 0xFF;

// How a print run is being left: not at all, abandoned (Quit) or begun again (Restart).
inline constexpr int PRINT_GOING_ON = 0;
inline constexpr int PRINT_QUIT = 3;
inline constexpr int PRINT_RESTART = 4;

struct OutputState {
  // The last refusal of the printer: PRINT_NO_ERROR, or its critical-error code.
  std::uint16_t print_error = PRINT_NO_ERROR;
  bool handlers_installed = false;
  // Set by the output routine when the user quits or restarts the run; from then on nothing
  // more is printed until the run is back at its restart point.
  int leave_code = PRINT_GOING_ON;
  // While the sheet is ejected on Quit or Restart: a device that is not taking bytes is not
  // waited for.
  bool ejecting = false;
};

}  // namespace qf
