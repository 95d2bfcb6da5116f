#include "output/printer_config.h"

#include <array>
#include <cstdint>

#include "disc/little_endian.h"
#include "ui/screen.h"

namespace qf {

namespace {

constexpr const char* CONFIG_NAME = "PRINTER.CFG";
// The new settings are written here first, so that a save that fails leaves the old file.
constexpr const char* CONFIG_TEMP_NAME = "PRINTER.$$$";

std::uint16_t word_at(const std::array<std::uint8_t, PRINTER_CONFIG_SIZE>& b, int at) {
  return le16(&b[static_cast<std::size_t>(at)]);
}

void put_word(std::array<std::uint8_t, PRINTER_CONFIG_SIZE>& b, int at, std::uint16_t v) {
  put_le16(&b[static_cast<std::size_t>(at)], v);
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

int save_printer_settings(Screen& s, const PrinterSettings& settings) {
  std::array<std::uint8_t, PRINTER_CONFIG_SIZE> b{};
  put_word(b, 0, settings.printer_type);
  put_word(b, 2, settings.reserved);
  put_word(b, 4, settings.port);
  platform::Dos& dos = s.platform.dos;
  platform::File f = platform::File::open(dos, CONFIG_TEMP_NAME, "wb");
  // A write that fails (a full disk) loses the settings as surely as a file that cannot be
  // made, so both are reported alike; the old file is replaced only by a whole new one.
  bool ok = static_cast<bool>(f) && f.write(b.data(), b.size()) == b.size();
  if (f && f.close() != 0) ok = false;
  ok = ok && dos.rename(CONFIG_TEMP_NAME, CONFIG_NAME);
  if (ok) return 0;
  dos.remove(CONFIG_TEMP_NAME);
  console_print(s, "Could not write printer configuration.\nPrinter settings will not be saved.\n");
  return -1;
}

}  // namespace qf
