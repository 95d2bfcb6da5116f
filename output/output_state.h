#pragma once
// Printer settings and the state of a print run.
#include <cstdint>

namespace qf {

struct PrinterSettings {
  std::uint16_t printer_type = 2;
  std::uint16_t reserved = 0;
  std::uint16_t port = 1;
};

struct OutputState {};

}  // namespace qf
