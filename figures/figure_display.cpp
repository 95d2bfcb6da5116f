#include "figures/figure_display.h"

#include "shell/program.h"
#include "ui/keys.h"
#include "ui/screen.h"

namespace qf {

// Only the text-only case is handled so far: with no graphics mode the user is told so and the
// caller gives up on the picture.
int show_figure(Program& p, std::string_view, std::string_view, std::string_view) {
  if (p.display.image_mode == 0) {
    console_print(p, " Your monitor is not capable of displaying this image\n");
    console_print(p, " Press any key to continue..\n");
    beep(p);
    read_key(p);
    return -1;
  }
  return 0;
}

}  // namespace qf
