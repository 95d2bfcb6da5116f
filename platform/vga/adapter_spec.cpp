/*
 * Turns an adapter option text into a checked spec, and a spec into the object that emulates the
 * card. The name list gates the parser, which rejects anything outside it, while the factory
 * accepts any name and falls back to the standard VGA. Only the vesa factory is handed the spec,
 * so the others are built without its numeric options.
 */
#include "platform/vga/adapter_spec.h"

#include <charconv>

#include "platform/vga/cards/card_base.h"

namespace qf::platform {

const std::vector<std::string_view>& adapter_names() {
  static const std::vector<std::string_view> names{"vesa",    "stdvga",  "tseng",     "tseng4", "tecmar", "paradise",
                                                   "video7",  "trident", "zymos",     "everex", "ati",    "chipstech",
                                                   "genoa",   "aheada",  "aheadb",    "oak",    "none"};
  return names;
}

std::unique_ptr<Personality> make_personality(const AdapterSpec& spec) {
  const std::string_view n = spec.name;
  if (n == "vesa") return make_vesa_card(spec);
  if (n == "tseng") return make_tseng_card();
  if (n == "tseng4") return make_tseng4_card();
  if (n == "tecmar") return make_tecmar_card();
  if (n == "paradise") return make_paradise_card();
  if (n == "video7") return make_video7_card();
  if (n == "trident") return make_trident_card();
  if (n == "zymos") return make_zymos_card();
  if (n == "everex") return make_everex_card();
  if (n == "ati") return make_ati_card();
  if (n == "chipstech") return make_chipstech_card();
  if (n == "genoa") return make_genoa_card();
  if (n == "aheada") return make_ahead_card(false);
  if (n == "aheadb") return make_ahead_card(true);
  if (n == "oak") return make_oak_card();
  if (n == "none") return make_no_vga();
  // The name stdvga has no test above and is made here.
  return make_standard_vga();
}

namespace {

bool number(std::string_view text, int& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // Conversion stops at the first character that is no digit, so the end check is what rejects
  // "512k"; empty text and values too large for an int fail through the error code.
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool parse_adapter_spec(std::string_view text, AdapterSpec& spec, std::string& error) {
  // Options collect in a fresh local copy, so a failed parse leaves the caller's spec untouched
  // and a successful one replaces it whole.
  AdapterSpec s;
  const std::size_t comma = text.find(',');
  s.name = std::string(text.substr(0, comma));
  bool known = false;
  for (std::string_view n : adapter_names()) known = known || n == s.name;
  if (!known) {
    error = "unknown adapter '" + s.name + "' (one of:";
    for (std::string_view n : adapter_names()) error += " " + std::string(n);
    error += ")";
    return false;
  }
  std::string_view rest = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  // Each pass takes one item up to the next comma. A trailing comma is accepted because nothing
  // remains after it, but an empty item between two commas fails for want of an equals sign. A
  // repeated option keeps its last value.
  while (!rest.empty()) {
    const std::size_t next = rest.find(',');
    const std::string_view item = rest.substr(0, next);
    rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
    const std::size_t eq = item.find('=');
    const std::string_view key = item.substr(0, eq);
    int value = 0;
    if (eq == std::string_view::npos || !number(item.substr(eq + 1), value)) {
      error = "adapter option '" + std::string(item) + "' needs a number (memory=KB, granularity=KB, scanline=BYTES)";
      return false;
    }
    // For example, 512 passes, but 1000 fails because it leaves 40 over after steps of 64.
    if (key == "memory" && value >= 256 && value <= 4096 && value % 64 == 0) {
      s.memory_kb = value;
    } else if (key == "granularity" && value >= 1 && value <= 64 && 64 % value == 0) {
      s.granularity_kb = value;
    } else if (key == "scanline" && value >= 640 && value <= 2040 && value % 8 == 0) {
      s.scanline = value;
    } else {
      error = "adapter option '" + std::string(item) +
              "' is out of range (memory: 256-4096 KB in steps of 64; granularity: a divisor of 64 KB; "
              "scanline: 640-2040 bytes, a multiple of 8)";
      return false;
    }
  }
  spec = s;
  return true;
}

}  // namespace qf::platform
