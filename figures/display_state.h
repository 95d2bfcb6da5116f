#pragma once
// What the display adapter can show.
namespace qf {

inline constexpr int ADAPTER_NONE = 99;  // no VGA found

struct DisplayState {
  int adapter_kind = ADAPTER_NONE;  // an index into the card table, or ADAPTER_NONE
  bool extended_chipset = false;
  int image_mode = 0;  // 0: text only
  bool graphics_available = false;
};

}  // namespace qf
