#include "shell/run.h"

#include <memory>

#include "catalogue/catalogue.h"
#include "catalogue/contents.h"
#include "catalogue/database_choice.h"
#include "disc/cd_rom.h"
#include "disc/disc_dialogs.h"
#include "format/disc_texts_format.h"
#include "output/printer_config.h"
#include "shell/change_exit.h"
#include "shell/command_line.h"
#include "shell/main_bar.h"
#include "shell/program.h"
#include "shell/startup_screens.h"
#include "ui/help.h"
#include "ui/messages.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace qf {

namespace {

constexpr std::uint32_t TMP_FAILURE_PAUSE_TICKS = 30;
constexpr int MENU_NAME_PIECE = MENU_NAME_MAX + 1;  // a name and its line end
constexpr int EXTENSION_VERSION_NEEDED = 0x0200;

void create_fixed_windows(Program& p) {
  for (const WindowSpec& w : EARLY_WINDOWS) make_window(p, w);
}

const std::vector<std::string>& fixed_menu_names(Program& p, WindowId menu) {
  static const std::vector<std::string> printer_names{"Printer Type", "Port"};
  static const std::vector<std::string> type_names{"HP Laserjet", "Epson 24 Pin", "Not Supported"};
  static const std::vector<std::string> port_names{"LPT1:", "LPT2:", "LPT3:"};
  switch (menu) {
    case WindowId::printer_menu: return printer_names;
    case WindowId::printer_type_menu: return type_names;
    case WindowId::port_menu: return port_names;
    case WindowId::browse_menu: return p.shell.browse_menu_names;
    default: return p.shell.search_menu_names;
  }
}

// Up to four names, one a line; a line too long for a name is read on as the next name.
void read_menu_names(Program& p, std::string_view file_name, std::vector<std::string>& names) {
  platform::File f = platform::File::open(p.platform.dos, file_name, "rt");
  if (!f) return;
  std::string piece;
  for (int i = 0; i < MENU_NAMES && i < static_cast<int>(names.size()) && f.gets(piece, MENU_NAME_PIECE); ++i) {
    piece.pop_back();  // the line end of a well-formed line
    names[static_cast<std::size_t>(i)] = piece;
  }
}

void make_disc_drive_current(Program& p) {
  select_drive(p, p.disc.disc_drive_number);
  p.platform.dos.change_directory("\\");
}

// The welcome screen's keys: true to go on, false to leave the program.
bool welcome_accepted(Program& p) {
  for (;;) {
    const KeyCode k = read_key(p);
    if (k == KEY_ENTER) return true;
    if (k == KEY_F2) {
      p.shell.skip_publisher_once = true;
      return true;
    }
    if (k == KEY_ESCAPE) return false;
    if (k == KEY_F1)
      show_help(p, HelpTopic::welcome);
    else
      beep(p);
  }
}

int exit_sequence(Program& p) {
  ShellState& s = p.shell;
  if (s.startup_recorded && !s.startup_directory.empty()) {
    p.platform.dos.select_drive(s.startup_directory[0]);
    // When the disc is read from the start-up drive, the disc start made its root current;
    // the settings belong in the start-up directory they were read from.
    if (s.startup_directory.size() > 2) p.platform.dos.change_directory(s.startup_directory.substr(2));
  }
  if (!s.usage_shown) show_exit_notice(p);
  set_cursor_visible(p, 1);
  set_cursor_shape(p, s.saved_cursor_start, s.saved_cursor_end);
  if (s.printer_settings_loaded) save_printer_settings(p, p.printer);
  close_catalogue(p.catalogue);
  close_help(p);
  close_messages(p);
  return 0;
}

enum class DiscStart { bar, leave };

// From the publisher screen to the main bar's first pass.
DiscStart disc_start(Program& p) {
  ShellState& s = p.shell;
  // A restart from the Change/Exit menu leaves its window drawn on a screen that is repainted
  // now, so its saved background no longer applies.
  p.ui.window(WindowId::change_exit_menu).open = false;
  make_disc_drive_current(p);
  // Nothing of the welcome screen or of the last disc's screens may stay behind the publisher
  // screen and the disclaimer (F2 skips the publisher screen, and a disc need not have one).
  fill_area(p, 0, 0, 24, 79, GREY_ON_BLACK);

  if (!(s.first_disc_start && s.skip_publisher_once)) show_publisher_screen(p);
  s.first_disc_start = false;
  if (show_disclaimer(p) == DisclaimerAnswer::refused) return DiscStart::leave;

  // Only the dates are compared: a disc that carries a newer copy of the program says so.
  const std::uint16_t disc_copy = p.platform.dos.file_date("\\qfsg.exe").value_or(0);
  if (disc_copy != 0 && disc_copy > s.startup_copy_date) show_update_notice(p);

  const std::string index_path = std::string(1, p.disc.disc_drive_letter) + ":\\MENUTEXT.IDX";
  if (p.catalogue.load_index(p.platform.dos, index_path) != 0) {
    show_not_a_disc_screen(p, p.platform.dos.disc_error(p.disc.disc_drive_letter),
                           p.platform.dos.disc_notes(p.disc.disc_drive_letter));
    return DiscStart::leave;
  }

  fill_area(p, 0, 0, 24, 79, GREY_ON_BLACK);
  s.database_choice = 0;
  p.catalogue.current.selection = 0;
  for (;;) {
    const DatabaseChoice choice =
        choose_database(p, p.catalogue, p.contents, DatabaseListFrom::disc_start, s.database_list_keypad);
    if (choice.result == DatabaseListResult::chosen) {
      s.database_choice = p.catalogue.current.selection;
      break;
    }
    if (choice.result == DatabaseListResult::no_list || choice.key == KEY_ESCAPE) return DiscStart::leave;
    beep(p);
  }
  // The catalogue has told the layout of this disc's documents.
  p.documents.store = DocumentStore(p.platform.dos, p.disc.disc_drive_letter, p.catalogue.packed());
  prepare_contents(p.catalogue, p.contents, p.entries, s.database_choice);
  if (!p.catalogue.fault().empty()) {
    show_cannot_find_database(p, p.catalogue.fault());
    return DiscStart::leave;
  }
  draw_title_line(p);
  draw_main_bar(p);
  s.current_item = BarItem::search;
  s.menu_rows[0] = s.menu_rows[1] = s.menu_rows[2] = 0;
  s.exit_requested = false;
  show_status_hint(p, 0);
  s.database_list_keypad = KeypadDigits::move_bar;
  return DiscStart::bar;
}

}  // namespace

void create_menus_and_windows(Program& p) {
  for (const WindowSpec& m : FIXED_MENUS) {
    const std::vector<std::string>& names = fixed_menu_names(p, m.id);
    make_vert_menu(p, m, names, static_cast<int>(names.size()));
  }
  for (const WindowSpec& w : FIXED_WINDOWS) make_window(p, w);
}

int run_program(platform::Platform& platform, const std::vector<std::string>& args) {
  auto p = std::make_unique<Program>(platform);
  return run_program(*p, args);
}

int run_program(Program& p, const std::vector<std::string>& command_line) {
  platform::Dos& dos = p.platform.dos;
  ShellState& s = p.shell;
  if (!dos.get_env("TMP") && !dos.set_env("TMP", "C:\\")) {
    console_print(p, "Cannot set TMP environment string, exiting...\n");
    delay_ticks(p, TMP_FAILURE_PAUSE_TICKS);
    return exit_sequence(p);
  }
  std::vector<std::string> args = command_line;
  uppercase_arguments(args);
  p.disc.cd_audio_unavailable = false;
  s.usage_shown = false;

  const int mode = get_display_mode(p);
  if (mode != 2 && mode != 3 && mode != 7) {
    console_print(p, "Video must be in 80 column text mode");
    return 1;
  }
  p.ui.display_kind = mode == 7 ? DisplayKind::monochrome : DisplayKind::colour;
  s.startup_display_mode = mode;

  find_cd_drives(p.platform.cdrom, p.disc, p.disc.disc_drive_number);

  const char drive = dos.current_drive();
  s.startup_directory = std::string(1, drive) + ":" + dos.current_directory(drive);
  s.startup_recorded = true;
  get_cursor_shape(p, s.saved_cursor_start, s.saved_cursor_end);
  set_cursor_visible(p, 0);
  s.startup_copy_date = dos.file_date("qfsg.exe").value_or(0);

  if (parse_command_line(p, args) != 0) return exit_sequence(p);
  load_help_index(p, s.startup_directory, p.disc.disc_drive_letter);
  create_fixed_windows(p);
  if (!p.shell.text_only) {
    detect_display(p);
    apply_display_override(p);
  }

  dos.take_over_screen();
  // The window's close button asks wherever a key is read; its Yes ends the run from there.
  p.screen.on_window_close = [&p] { ask_before_closing(p); };
  try {
    load_message_index(p, p.disc.disc_drive_letter);
    show_welcome_screen(p);
    if (!welcome_accepted(p)) return exit_sequence(p);

    if (extension_version(p.platform.cdrom) < EXTENSION_VERSION_NEEDED) {
      show_extension_missing_dialog(p);
      p.disc.cd_audio_unavailable = true;
    }
    p.printer = load_printer_settings(p.platform.dos);
    s.printer_settings_loaded = true;

    make_disc_drive_current(p);
    read_menu_names(p, "search.dat", s.search_menu_names);
    read_menu_names(p, "browse.dat", s.browse_menu_names);
    create_menus_and_windows(p);

    while (disc_start(p) == DiscStart::bar) {
      if (run_main_bar(p) == BarOutcome::exit_program) break;
    }
  } catch (const platform::RunEnded& e) {
    if (e.why != platform::RunEnded::Why::closed) throw;
  }
  return exit_sequence(p);
}

}  // namespace qf
