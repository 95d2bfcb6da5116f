#include "output/printer_config.h"

#include <array>
#include <cstdint>

#include "format/little_endian.h"
#include "ui/screen.h"

namespace qf {

namespace {

constexpr const char* CONFIG_NAME = "PRINTER.CFG";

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
  // A write that fails (a full disk) loses the settings as surely as a file that cannot be
  // made, so both are reported alike; the old file is replaced only by a whole new one.
  const int f = dos.create_whole(CONFIG_NAME);
  if (f >= 0 && dos.write(f, b.data(), static_cast<long>(b.size())) == static_cast<long>(b.size()) && dos.commit(f))
    return 0;
  if (f >= 0) dos.close(f);
  console_print(s, "Could not write printer configuration.\nPrinter settings will not be saved.\n");
  return -1;
}

}  // namespace qf
