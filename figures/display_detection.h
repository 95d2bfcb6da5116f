#pragma once
// Finding the display adapter that pictures are shown on.
namespace qf {

struct Program;

// Sets the adapter kind and the extended-chipset flag of p.display; nonzero when a graphics
// adapter was found. Until adapters are probed no VGA is found (kind ADAPTER_NONE).
int detect_display_adapter(Program& p);

}  // namespace qf
