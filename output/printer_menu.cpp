#include "output/printer_menu.h"

#include <algorithm>

#include "ui/screen.h"
#include "ui/windows.h"

namespace qf {

namespace {

void open_menu(Screen& s, WindowId menu) {
  open_window(s, menu);
  draw_menu_names(s, menu);
}

// The highlight is the setting: whatever type is highlighted when the menu closes stays.
void run_printer_type_menu(Screen& s, PrinterSettings& settings) {
  open_menu(s, WindowId::printer_type_menu);
  int row = std::clamp(static_cast<int>(settings.printer_type), PRINTER_HP_LASERJET, PRINTER_NOT_SUPPORTED);
  run_menu(s, WindowId::printer_type_menu, row);
  settings.printer_type = static_cast<std::uint16_t>(row);
  close_window(s, WindowId::printer_type_menu);
}

// The port changes only on Enter; the highlight always starts on LPT1:.
void run_port_menu(Screen& s, PrinterSettings& settings) {
  open_menu(s, WindowId::port_menu);
  int row = 0;
  if (run_menu(s, WindowId::port_menu, row) == KEY_ENTER) settings.port = static_cast<std::uint16_t>(row + 1);
  close_window(s, WindowId::port_menu);
}

}  // namespace

KeyCode run_printer_menu(Screen& s, PrinterSettings& settings, WindowId menu, int& row) {
  open_menu(s, menu);
  for (;;) {
    const KeyCode k = run_menu(s, menu, row);
    if (k == KEY_ENTER) {
      // The key that closes a submenu stays there: the Printer menu goes on.
      if (row == 0)
        run_printer_type_menu(s, settings);
      else
        run_port_menu(s, settings);
      show_status_hint(s, 0);
      continue;
    }
    if (k == KEY_ESCAPE || k == KEY_LEFT || k == KEY_RIGHT || is_menu_accelerator(k)) {
      close_window(s, menu);
      return k;
    }
    if (k < 0) {
      // A remembered row outside the menu: start again on its first row.
      row = 0;
      continue;
    }
    beep(s);
  }
}

}  // namespace qf
