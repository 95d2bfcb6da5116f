/*
 * Parses the adapter option and builds the card it names, both from one table, so a card added
 * there is accepted, listed in the error message and constructed without further changes.
 * parse_adapter_spec fills the spec that make_personality later passes to the card's factory.
 */
#include "platform/vga/adapter_spec.h"

#include <array>
#include <charconv>

#include "platform/vga/cards/card_base.h"

namespace qf::platform {

namespace {

using CardFactory = std::unique_ptr<Personality> (*)(const AdapterSpec&);

struct EmulatedCard {
  std::string_view name;  // as --adapter takes it
  CardFactory make;
};

// The emulated display cards, in the order of the help text.
constexpr std::array<EmulatedCard, 17> EMULATED_CARDS{{
    {"vesa", make_vesa_card},         {"stdvga", make_standard_vga}, {"tseng", make_tseng_card},
    {"tseng4", make_tseng4_card},     {"tecmar", make_tecmar_card},  {"paradise", make_paradise_card},
    {"video7", make_video7_card},     {"trident", make_trident_card}, {"zymos", make_zymos_card},
    {"everex", make_everex_card},     {"ati", make_ati_card},        {"chipstech", make_chipstech_card},
    {"genoa", make_genoa_card},       {"aheada", make_aheada_card},  {"aheadb", make_aheadb_card},
    {"oak", make_oak_card},           {"none", make_no_vga},
}};

}  // namespace

// Built on the first call and kept for the program's life; the views point at string literals, so
// they stay valid.
const std::vector<std::string_view>& adapter_names() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> out;
    for (const EmulatedCard& c : EMULATED_CARDS) out.push_back(c.name);
    return out;
  }();
  return names;
}

std::unique_ptr<Personality> make_personality(const AdapterSpec& spec) {
  for (const EmulatedCard& c : EMULATED_CARDS)
    if (c.name == spec.name) return c.make(spec);
  // A name not in the table gets the standard VGA; specs from parse_adapter_spec never come to
  // this.
  return make_standard_vga(spec);
}

namespace {

bool number(std::string_view text, int& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The number must use up the whole text, so "512k" and an empty value are both refused.
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool parse_adapter_spec(std::string_view text, AdapterSpec& spec, std::string& error) {
  // Filled separately and assigned at the end, so a refused option leaves the caller's spec
  // untouched. On success, settings the text does not mention return to their defaults.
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
  // Takes one item per turn. A trailing comma is accepted because nothing remains after it, but an
  // empty item between two commas fails for want of a number. A repeated key keeps its last value.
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
    if (key == "memory" && value >= 256 && value <= 4096 && value % 64 == 0) {
      s.memory_kb = value;
    } else if (key == "granularity" && value >= 1 && value <= 64 && 64 % value == 0) {
      s.granularity_kb = value;
    } else if (key == "scanline" && value >= 640 && value <= 2040 && value % 8 == 0) {
      // An unknown key with a valid number ends in the branch below too, with the out of range
      // message.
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
