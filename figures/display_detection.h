#pragma once
// Finding the display adapter that pictures are shown on.
#include "figures/display_state.h"
#include "platform/display_adapter.h"

namespace qf {

// Probes the adapter and sets the kind, the extended-chipset flag and what the kind needs later
// (VESA window, Trident version, video ROM segment). Returns 1 when at least a VGA was found,
// else 0 (kind ADAPTER_NONE).
int detect_display_adapter(DisplayState& d, platform::DisplayAdapter& adapter);

}  // namespace qf
