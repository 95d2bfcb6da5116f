#include "output/printer_menu.h"

#include <algorithm>

#include "shell/program.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace qf {

namespace {


void open_menu(Program& p, WindowId menu) {
  open_window(p, menu);
  draw_menu_names(p, menu);
}

// The highlight is the setting: whatever type is highlighted when the menu closes stays.
KeyCode run_printer_type_menu(Program& p) {
  open_menu(p, WindowId::printer_type_menu);
  int row = std::clamp(static_cast<int>(p.printer.printer_type), PRINTER_HP_LASERJET, PRINTER_NOT_SUPPORTED);
  const KeyCode k = run_menu(p, WindowId::printer_type_menu, row);
  p.printer.printer_type = static_cast<std::uint16_t>(row);
  close_window(p, WindowId::printer_type_menu);
  return k == KEY_ENTER ? 0 : k;
}

// The port changes only on Enter; the highlight always starts on LPT1:.
KeyCode run_port_menu(Program& p) {
  open_menu(p, WindowId::port_menu);
  int row = 0;
  const KeyCode k = run_menu(p, WindowId::port_menu, row);
  if (k == KEY_ENTER) p.printer.port = static_cast<std::uint16_t>(row + 1);
  close_window(p, WindowId::port_menu);
  return k == KEY_ENTER ? 0 : k;
}

}  // namespace

KeyCode run_printer_menu(Program& p, WindowId menu, int& row) {
  open_menu(p, menu);
  for (;;) {
    const KeyCode k = run_menu(p, menu, row);
    if (k == KEY_ENTER) {
      // The key that closes a submenu stays there: the Printer menu goes on.
      if (row == 0)
        run_printer_type_menu(p);
      else
        run_port_menu(p);
      show_status_hint(p, 0);
      continue;
    }
    if (k == KEY_ESCAPE || k == KEY_LEFT || k == KEY_RIGHT || is_menu_accelerator(k)) {
      close_window(p, menu);
      return k;
    }
    if (k < 0) {
      // A remembered row outside the menu: start again on its first row.
      row = 0;
      continue;
    }
    beep(p);
  }
}

}  // namespace qf
