#include "output/print.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "disc/disc_dialogs.h"
#include "documents/document_header.h"
#include "documents/document_store.h"
#include "ui/help.h"
#include "ui/messages.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace qf {

namespace {


bool leaving(const PrintRun& r) { return r.state.leave_code != PRINT_GOING_ON; }

void send_text(const PrintRun& r, std::string_view text);

void clear_menu_area(Screen& s, int last_row) { fill_area(s, 13, 15, last_row, 60, CYAN_ON_BLACK); }

// The dialogs' lines start at column 15; a longer line of the host's ends at the window's frame.
constexpr int DIALOG_COLUMN = 15;
constexpr int DIALOG_LAST_COLUMN = 67;

// A line that may not fit the print window from `column`: its end is the part that tells (a
// file's name, the end of a message), so a long one keeps that and loses its start.
std::string fitted(std::string text, int column) {
  const auto room = static_cast<std::size_t>(DIALOG_LAST_COLUMN - column + 1);
  if (text.size() > room) text = "..." + text.substr(text.size() - (room - 3));
  return text;
}

// Why the printer failed, as the host tells it, on a line of its own.
void show_failure_reason(Screen& s, int row) {
  const std::string reason = s.platform.printer.failure_reason();
  if (!reason.empty()) put_string(s, row, DIALOG_COLUMN, fitted(reason, DIALOG_COLUMN), WHITE_ON_BLACK);
}

void clear_failure_reason(Screen& s, int row) { fill_area(s, row, DIALOG_COLUMN, row, DIALOG_LAST_COLUMN, CYAN_ON_BLACK); }

// Escape while printing: Continue, Restart or Quit.
void run_interrupt_menu(const PrintRun& r) {
  Screen& s = r.screen;
  put_string(s, 13, 15, "C)ontinue", CYAN_ON_BLACK);
  put_string(s, 14, 15, "R)estart", CYAN_ON_BLACK);
  put_string(s, 15, 15, "Q)uit", CYAN_ON_BLACK);
  const KeyCode k = read_key(s);
  if (k == 'Q' || k == 'q' || k == 'R' || k == 'r') {
    clear_menu_area(s, 15);
    // Eject the sheet printed so far.
    r.state.ejecting = true;
    send_text(r, "\f");
    r.state.ejecting = false;
    if (!leaving(r)) r.state.leave_code = (k == 'Q' || k == 'q') ? PRINT_QUIT : PRINT_RESTART;
    return;
  }
  if (k == KEY_F1) show_help(s, HelpTopic::printer_errors);
  clear_menu_area(s, 15);
}

enum class AfterRefusal { retry, drop, quit };

// A byte the printer refused even after the retry.
AfterRefusal run_printer_error_menu(Screen& s) {
  put_string(s, 13, 15, "Printer Error!", RED_ON_GREY);
  show_failure_reason(s, 14);
  put_string(s, 15, 15, "C)ontinue", CYAN_ON_BLACK);
  put_string(s, 16, 15, "Q)uit", CYAN_ON_BLACK);
  console_print(s, "\a");
  const KeyCode k = read_key(s);
  AfterRefusal what = AfterRefusal::drop;
  if (k == 'C' || k == 'c') what = AfterRefusal::retry;
  else if (k == 'Q' || k == 'q') what = AfterRefusal::quit;
  else if (k == KEY_F1) show_help(s, HelpTopic::printer_errors);
  clear_menu_area(s, 16);
  clear_failure_reason(s, 14);
  return what;
}

// While the device has not taken a byte: Escape opens the Continue/Restart/Quit menu, other
// keys are dropped, and the screen is kept up.
void answer_keys_while_waiting(const PrintRun& r) {
  if (key_waiting(r.screen) && read_key(r.screen) == KEY_ESCAPE) run_interrupt_menu(r);
  r.screen.platform.clock.idle();
}

// Sends one character; "\n" goes out as CR LF. A refused byte is tried again on Continue; the
// rest of the character is dropped on any other key.
void send_character(const PrintRun& r, char ch) {
  const std::array<std::uint8_t, 2> crlf{'\r', '\n'};
  const std::uint8_t one = static_cast<std::uint8_t>(ch);
  const std::uint8_t* bytes = ch == '\n' ? crlf.data() : &one;
  const std::size_t count = ch == '\n' ? 2 : 1;
  std::size_t i = 0;
  while (i < count) {
    r.state.print_error = PRINT_NO_ERROR;
    const int code = r.screen.platform.printer.try_put(bytes[i]);
    if (code == 0) {
      ++i;
      continue;
    }
    if (code == platform::PRINTER_BUSY) {
      if (r.state.ejecting) return;
      answer_keys_while_waiting(r);
      if (leaving(r)) return;
      continue;
    }
    r.state.print_error = static_cast<std::uint16_t>(code);
    switch (run_printer_error_menu(r.screen)) {
      case AfterRefusal::retry: break;
      case AfterRefusal::drop: return;
      case AfterRefusal::quit: r.state.leave_code = PRINT_QUIT; return;
    }
  }
}

// Sends text to the printer a character at a time, with the keyboard and printer-error
// dialogs of a print run. Once the user has quit or restarted the run it sends nothing more.
void send_text(const PrintRun& r, std::string_view text) {
  if (leaving(r)) return;
  if (key_waiting(r.screen)) {
    if (read_key(r.screen) == KEY_ESCAPE) run_interrupt_menu(r);
    if (leaving(r)) return;
  }
  for (std::size_t i = 0; i < text.size() && !leaving(r); ++i) send_character(r, text[i]);
}

// The layout's pieces go to the printer, and its pages to the progress window.
class PrinterSink : public PrintSink {
 public:
  explicit PrinterSink(const PrintRun& r) : run_(r) {}
  void text(std::string_view text) override { send_text(run_, text); }
  void page(int number) override {
    char line[32];
    std::snprintf(line, sizeof line, "printing page #%-4d", number);
    put_string(run_.screen, 11, 20, line, CYAN_ON_BLACK);
  }
  bool leaving() const override { return qf::leaving(run_); }

 private:
  const PrintRun& run_;
};

// A document or table opened through the document store.
class StoreSource : public PrintSource {
 public:
  explicit StoreSource(DocumentFile& f) : file_(f) {}
  bool seek(std::int32_t offset) override { return file_.seek(offset, platform::SeekOrigin::set) == 0; }
  bool read_line(char* buffer, int size) override { return file_.read_line(buffer, size) != nullptr; }
  bool at_end() override { return file_.at_end(); }
  bool failed() override { return file_.failed(); }

 private:
  DocumentFile& file_;
};

// The printer-not-ready dialog; it closes on Escape.
void show_printer_check_dialog(Screen& s) {
  put_string(s, 12, 15, "Printer Error!", RED_ON_GREY);
  put_string(s, 13, 15, "Please check your printer connection, ", CYAN_ON_BLACK);
  put_string(s, 14, 15, "   paper supply, and on-line switch", CYAN_ON_BLACK);
  show_failure_reason(s, 15);
  put_string(s, 16, 15, "Hit ESCape to abort, then re-try", CYAN_ON_BLACK);
  for (;;) {
    const KeyCode k = read_key(s);
    if (k == KEY_F1) {
      show_help(s, HelpTopic::printer_errors);
    } else if (k == KEY_ESCAPE) {
      clear_menu_area(s, 16);
      clear_failure_reason(s, 15);
      return;
    } else {
      beep(s, 200, 1);
    }
  }
}

// Ctrl-C and Ctrl-Break cannot end the program while a print run lasts.
void install_print_handlers(const PrintRun& r) {
  if (!r.state.handlers_installed) {
    r.screen.platform.keyboard.set_break_enabled(false);
    r.state.handlers_installed = true;
  }
  r.state.print_error = PRINT_NO_ERROR;
}

void remove_print_handlers(const PrintRun& r) {
  if (!r.state.handlers_installed) return;
  r.screen.platform.keyboard.set_break_enabled(true);
  r.state.handlers_installed = false;
}

// Opens the printer and window 6, runs the printer check, then lays out `pages` from its
// restart point until it ends or is quit.
template <typename Pages>
PrintResult run_print(const PrintRun& r, std::string_view path, Pages pages) {
  Screen& s = r.screen;
  platform::Printer& printer = s.platform.printer;
  const std::string device = printer_device_name(r.settings.port);
  const bool opened = printer.open_job(device);
  make_window(s, window_spec(WindowId::print_progress));
  open_window(s, WindowId::print_progress);
  put_string(s, 9, 12, "Printing out file \"" + std::string(path) + "\"", CYAN_ON_BLACK);
  put_string(s, 10, 12, "Press ESCAPE to interrupt", CYAN_ON_BLACK);
  install_print_handlers(r);
  PrintResult result = PrintResult::printed;
  const std::uint8_t status = opened ? printer.status(device) : std::uint8_t{0};
  if (!opened) {
    // Nothing reaches a printer that cannot be opened: the user is told, as for one not ready.
    show_printer_check_dialog(s);
    result = PrintResult::failed;
  } else if (status & (platform::PRINTER_TIME_OUT | platform::PRINTER_IO_ERROR | platform::PRINTER_OUT_OF_PAPER)) {
    show_printer_check_dialog(s);
    result = PrintResult::abandoned;
  } else {
    PrinterSink sink(r);
    do {
      r.state.leave_code = PRINT_GOING_ON;
      // A restarted printout is dated afresh.
      pages(date_text(s.platform.clock.now()), sink);
    } while (r.state.leave_code == PRINT_RESTART);
    result = r.state.leave_code == PRINT_QUIT ? PrintResult::abandoned : PrintResult::printed;
    r.state.leave_code = PRINT_GOING_ON;
  }
  if (opened && result == PrintResult::abandoned) {
    printer.abandon_job();
  } else if (opened) {
    // The device may still be taking the printout: keys are answered meanwhile, and Escape
    // stops the wait. A printout the device did not take in the end is a printer error.
    int closed;
    while ((closed = printer.try_close_job()) == platform::PRINTER_BUSY) {
      if (key_waiting(s) && read_key(s) == KEY_ESCAPE) {
        printer.abandon_job();
        closed = 0;
        result = PrintResult::abandoned;
        break;
      }
      s.platform.clock.idle();
    }
    if (closed != 0) {
      show_printer_check_dialog(s);
      result = PrintResult::abandoned;
    } else if (result == PrintResult::printed) {
      // A printout to a place the user did not choose says where it went, until a key.
      if (const std::string notice = printer.printout_notice(); !notice.empty()) {
        fill_area(s, 11, 11, 16, 68, CYAN_ON_BLACK);
        put_string(s, 12, 12, fitted(notice, 12), WHITE_ON_BLACK);
        put_string(s, 14, 12, "Press any key", CYAN_ON_BLACK);
        read_key(s);
      }
    }
  }
  remove_print_handlers(r);
  close_window(s, WindowId::print_progress);
  WindowRecord& w = s.ui.window(WindowId::print_progress);
  w.save_buffer = {};
  w.created = false;
  return result;
}

}  // namespace

PrintResult print_document_from(const PrintRun& run, PrintSource& source, const PrintHeading& heading,
                                std::int32_t body_offset) {
  return run_print(run, heading.path, [&](const std::string& date, PrintSink& sink) {
    lay_out_document(source, heading, date, body_offset, sink);
  });
}

PrintResult print_table_from(const PrintRun& run, PrintSource& source, const PrintHeading& heading,
                             std::span<const std::string> title_lines, int width, std::int32_t body_offset) {
  return run_print(run, heading.path, [&](const std::string& date, PrintSink& sink) {
    lay_out_table(source, heading, date, title_lines, width, body_offset, sink);
  });
}

PrintResult print_document(const PrintRun& run, DocumentStore& store, std::string_view path, const DocumentOrigin& origin) {
  DocumentFile f = store.open_path(path, ReadMode::text);
  if (!f) {
    show_cannot_open_file(run.screen, path, f.fault().reason);
    return PrintResult::failed;
  }
  const DocumentHeader header = read_document_header(f);
  StoreSource source(f);
  const std::string banner = get_banner_line(run.screen);
  const PrintHeading heading{path, origin.database_title, header.title, banner, origin.criteria};
  const PrintResult result = print_document_from(run, source, heading, header.body_position);
  if (result != PrintResult::printed || !source.failed()) return result;
  show_cannot_open_file(run.screen, path, f.fault().reason);
  return PrintResult::failed;
}

PrintResult print_table(const PrintRun& run, DocumentStore& store, const TableToPrint& table, const DocumentOrigin& origin) {
  DocumentFile f = store.open_at(table.path, ReadMode::text, table.place);
  if (!f) {
    show_cannot_open_file(run.screen, table.path, f.fault().reason);
    return PrintResult::failed;
  }
  StoreSource source(f);
  const std::string banner = get_banner_line(run.screen);
  const PrintHeading heading{table.path, origin.database_title, origin.title, banner, origin.criteria};
  const PrintResult result = print_table_from(run, source, heading, table.title_lines, table.width, table.body_offset);
  if (result != PrintResult::printed || !source.failed()) return result;
  show_cannot_open_file(run.screen, table.path, f.fault().reason);
  return PrintResult::failed;
}

}  // namespace qf
