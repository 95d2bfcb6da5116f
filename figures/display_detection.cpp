#include "figures/display_detection.h"

#include "shell/program.h"

namespace qf {

int detect_display_adapter(Program& p) {
  p.display.adapter_kind = ADAPTER_NONE;
  p.display.extended_chipset = false;
  return 0;
}

}  // namespace qf
