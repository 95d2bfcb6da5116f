#include "shell/run.h"

#include <memory>

#include "catalogue/contents.h"
#include "catalogue/database_choice.h"
#include "shell/main_bar.h"
#include "shell/program.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace qf {

namespace {

void create_fixed_windows(Program& p) {
  MAKE_WINDOW(p, 27, 13, 5, 23, 71, 1, 3, 7, 31);
  MAKE_WINDOW(p, 28, 19, 49, 23, 75, 1, 3, 7, 31);
  MAKE_WINDOW(p, 29, 19, 25, 24, 75, 1, 3, 7, 31);
}

void create_menus_and_windows(Program& p) {
  static const std::vector<std::string> printer_names{"Printer Type", "Port"};
  static const std::vector<std::string> type_names{"HP Laserjet", "Epson 24 Pin", "Not Supported"};
  static const std::vector<std::string> port_names{"LPT1:", "LPT2:", "LPT3:"};
  MAKE_VERT_MENU(p, 4, printer_names, 2, 3, 45, 1, 31, 31, 113);
  MAKE_VERT_MENU(p, 8, type_names, 3, 5, 47, 1, 31, 31, 113);
  MAKE_VERT_MENU(p, 9, port_names, 3, 6, 47, 1, 31, 31, 113);
  MAKE_VERT_MENU(p, 0, p.shell.search_menu_names, 4, 3, 0, 1, 31, 31, 113);
  MAKE_VERT_MENU(p, 1, p.shell.browse_menu_names, 4, 3, 10, 1, 31, 31, 113);
  MAKE_WINDOW(p, 7, 1, 21, 23, 61, 1, 31, 31, 113);
  MAKE_WINDOW(p, 22, 0, 0, 24, 79, 0, 113, 31, 79);
  MAKE_WINDOW(p, 23, 7, 25, 11, 79, 1, 3, 7, 31);
  MAKE_WINDOW(p, 5, 3, 55, 7, 79, 1, 31, 31, 113);
  MAKE_WINDOW(p, 26, 8, 35, 11, 79, 1, 3, 7, 79);
}

// Back to the start-up drive, the cursor as it was.
int exit_sequence(Program& p) {
  if (p.shell.startup_recorded && !p.shell.startup_directory.empty())
    p.platform.dos.select_drive(p.shell.startup_directory[0]);
  set_cursor_visible(p, 1);
  set_cursor_shape(p, p.shell.saved_cursor_start, p.shell.saved_cursor_end);
  return 0;
}

}  // namespace

int run_program(platform::Platform& platform, const std::vector<std::string>& args) {
  auto p = std::make_unique<Program>(platform);
  return run_program(*p, args);
}

int run_program(Program& p, const std::vector<std::string>& args) {
  (void)args;
  platform::Dos& dos = p.platform.dos;
  if (!dos.get_env("TMP")) dos.set_env("TMP", "C:\\");

  const int mode = get_display_mode(p);
  if (mode != 2 && mode != 3 && mode != 7) {
    console_print(p, "Video must be in 80 column text mode");
    return 1;
  }
  p.ui.display_kind = mode == 7 ? 'M' : 'C';
  p.shell.startup_display_mode = mode;

  const char drive = dos.current_drive();
  p.shell.startup_directory = std::string(1, drive) + ":" + dos.current_directory(drive);
  p.shell.startup_recorded = true;
  get_cursor_shape(p, p.shell.saved_cursor_start, p.shell.saved_cursor_end);
  set_cursor_visible(p, 0);

  create_fixed_windows(p);
  dos.take_over_screen();
  create_menus_and_windows(p);

  for (;;) {
    // Disc start.
    p.shell.catalogue_reload = true;
    fill_area(p, 0, 0, 24, 79, 7);
    p.shell.database_choice = 0;
    prepare_contents(p, p.shell.database_choice);
    draw_title_line(p);
    draw_main_bar(p);
    p.shell.current_item = 0;
    p.shell.menu_rows[0] = p.shell.menu_rows[1] = p.shell.menu_rows[2] = 0;
    p.shell.exit_requested = false;
    show_status_hint(p, 0);
    p.shell.query_started = false;
    if (run_main_bar(p) == BarOutcome::exit_program) break;
  }
  return exit_sequence(p);
}

}  // namespace qf
