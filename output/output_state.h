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

struct OutputState {};

}  // namespace qf
