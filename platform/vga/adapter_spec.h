#pragma once
// Which emulated display card a run gets: `--adapter NAME[,memory=KB][,granularity=KB][,scanline=BYTES]`.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qf::platform {

struct AdapterSpec {
  std::string name = "vesa";
  int memory_kb = 0;       // 0: the card's usual amount
  int granularity_kb = 64; // VESA window granularity
  int scanline = 640;      // VESA bytes per scan line of the 640-wide mode
  // Knobs that only tests turn: a VESA BIOS without mode 101h, or without a writable window.
  bool vesa_mode_101 = true;
  std::uint8_t vesa_window_a = 0x07;  // exists, readable, writable
  std::uint8_t vesa_window_b = 0x00;
};

// The names `--adapter` takes, in the order of the help text.
const std::vector<std::string_view>& adapter_names();

// Parses the option's value; false with a message for a bad one.
bool parse_adapter_spec(std::string_view text, AdapterSpec& spec, std::string& error);

}  // namespace qf::platform
