#include "output/printer_config.h"

#include <array>
#include <cstdint>

#include "shell/program.h"
#include "ui/screen.h"

namespace qf {

namespace {

constexpr const char* CONFIG_NAME = "PRINTER.CFG";

std::uint16_t word_at(const std::array<std::uint8_t, PRINTER_CONFIG_SIZE>& b, int at) {
  return static_cast<std::uint16_t>(b[static_cast<std::size_t>(at)] | b[static_cast<std::size_t>(at + 1)] << 8);
}

void put_word(std::array<std::uint8_t, PRINTER_CONFIG_SIZE>& b, int at, std::uint16_t v) {
  b[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(v & 0xFF);
  b[static_cast<std::size_t>(at + 1)] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

PrinterSettings load_printer_settings(platform::Dos& dos) {
  PrinterSettings settings;
  platform::File f = platform::File::open(dos, CONFIG_NAME, "rb");
  if (!f) return settings;
  std::array<std::uint8_t, PRINTER_CONFIG_SIZE> b{};
  if (f.read(b.data(), b.size()) != b.size()) return settings;
  settings.printer_type = word_at(b, 0);
  settings.reserved = word_at(b, 2);
  settings.port = word_at(b, 4);
  return settings;
}

int save_printer_settings(Program& p) {
  std::array<std::uint8_t, PRINTER_CONFIG_SIZE> b{};
  put_word(b, 0, p.printer.printer_type);
  put_word(b, 2, p.printer.reserved);
  put_word(b, 4, p.printer.port);
  platform::File f = platform::File::open(p.platform.dos, CONFIG_NAME, "wb");
  // A write that fails (a full disk) loses the settings as surely as a file that cannot be
  // made, so both are reported alike.
  bool ok = static_cast<bool>(f) && f.write(b.data(), b.size()) == b.size();
  if (f && f.close() != 0) ok = false;
  if (ok) return 0;
  console_print(p, "Could not write printer configuration.\nPrinter settings will not be saved.\n");
  return -1;
}

}  // namespace qf
