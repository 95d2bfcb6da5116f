#include "output/print.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "catalogue/database_choice.h"
#include "documents/document_header.h"
#include "documents/document_store.h"
#include "shell/program.h"
#include "ui/help.h"
#include "ui/messages.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace qf {

namespace {

constexpr int PRINT_HELP_TOPIC = 16;
constexpr int PAGE_LINES = 60;
constexpr int DOCUMENT_PIECE = 79;
constexpr int TABLE_ROW = 499;
constexpr int PART_COLUMNS = 80;

bool leaving(const Program& p) { return p.output.leave_code != PRINT_GOING_ON; }

void clear_menu_area(Program& p, int last_row) { fill_area(p, 13, 15, last_row, 60, CYAN_ON_BLACK); }

// Escape while printing: Continue, Restart or Quit.
void run_interrupt_menu(Program& p) {
  put_string(p, 13, 15, "C)ontinue", CYAN_ON_BLACK);
  put_string(p, 14, 15, "R)estart", CYAN_ON_BLACK);
  put_string(p, 15, 15, "Q)uit", CYAN_ON_BLACK);
  const KeyCode k = read_key(p);
  if (k == 'Q' || k == 'q' || k == 'R' || k == 'r') {
    clear_menu_area(p, 15);
    // Eject the sheet printed so far.
    p.output.ejecting = true;
    printer_print(p, "\f");
    p.output.ejecting = false;
    if (!leaving(p)) p.output.leave_code = (k == 'Q' || k == 'q') ? PRINT_QUIT : PRINT_RESTART;
    return;
  }
  if (k == KEY_F1) show_help(p, PRINT_HELP_TOPIC);
  clear_menu_area(p, 15);
}

enum class AfterRefusal { retry, drop, quit };

// A byte the printer refused even after the retry.
AfterRefusal run_printer_error_menu(Program& p) {
  put_string(p, 13, 15, "Printer Error!", RED_ON_GREY);
  put_string(p, 15, 15, "C)ontinue", CYAN_ON_BLACK);
  put_string(p, 16, 15, "Q)uit", CYAN_ON_BLACK);
  console_print(p, "\a");
  const KeyCode k = read_key(p);
  AfterRefusal what = AfterRefusal::drop;
  if (k == 'C' || k == 'c') what = AfterRefusal::retry;
  else if (k == 'Q' || k == 'q') what = AfterRefusal::quit;
  else if (k == KEY_F1) show_help(p, PRINT_HELP_TOPIC);
  clear_menu_area(p, 16);
  return what;
}

// While the device has not taken a byte: Escape opens the Continue/Restart/Quit menu, other
// keys are dropped, and the screen is kept up.
void answer_keys_while_waiting(Program& p) {
  if (key_waiting(p) && read_key(p) == KEY_ESCAPE) run_interrupt_menu(p);
  p.platform.clock.idle();
}

// Sends one character; "\n" goes out as CR LF. A refused byte is tried again on Continue; the
// rest of the character is dropped on any other key.
void send_character(Program& p, char ch) {
  const std::array<std::uint8_t, 2> crlf{'\r', '\n'};
  const std::uint8_t one = static_cast<std::uint8_t>(ch);
  const std::uint8_t* bytes = ch == '\n' ? crlf.data() : &one;
  const std::size_t count = ch == '\n' ? 2 : 1;
  std::size_t i = 0;
  while (i < count) {
    p.output.print_error = PRINT_NO_ERROR;
    const int code = p.platform.printer.try_put(bytes[i]);
    if (code == 0) {
      ++i;
      continue;
    }
    if (code == platform::PRINTER_BUSY) {
      if (p.output.ejecting) return;
      answer_keys_while_waiting(p);
      if (leaving(p)) return;
      continue;
    }
    p.output.print_error = static_cast<std::uint16_t>(code);
    switch (run_printer_error_menu(p)) {
      case AfterRefusal::retry: break;
      case AfterRefusal::drop: return;
      case AfterRefusal::quit: p.output.leave_code = PRINT_QUIT; return;
    }
  }
}

std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string format_text(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return {};
  return std::string(buffer, static_cast<std::size_t>(std::min(n, 1023)));
}

std::string str(std::string_view s) { return std::string(s); }

// A document or table opened through the document store.
class StoreSource : public PrintSource {
 public:
  explicit StoreSource(DocumentFile& f) : file_(f) {}
  bool seek(std::int32_t offset) override { return file_.seek(offset, platform::SeekOrigin::set) == 0; }
  bool read_line(char* buffer, int size) override { return file_.read_line(buffer, size) != nullptr; }
  bool at_end() override { return file_.at_end(); }

 private:
  DocumentFile& file_;
};

void show_page_number(Program& p, int page) {
  put_string(p, 11, 20, format_text("printing page #%-4d", page), CYAN_ON_BLACK);
}

// The search lines that led to the document; returns the number of operator lines printed.
int print_criteria(Program& p, const SearchCriteria* criteria) {
  static constexpr std::array<const char*, 3> LABELS{"AND  ", " OR  ", "NOT  "};
  int printed = 0;
  if (criteria == nullptr || criteria->operators[0] == OP_OFF) {
    printer_print(p, "Searched: No search criteria specified.");
  } else {
    printer_print(p, "%8s: %.50s\n", "Searched", criteria->lines[0].c_str());
    for (std::size_t i = 1; i < MAX_QUERY_LINES; ++i) {
      const int op = criteria->operators[i];
      if (op == OP_NONE) break;
      // A line switched off, or one left without words, played no part in the search.
      if (op < OP_AND || op > OP_NOT || criteria->lines[i].empty()) continue;
      printer_print(p, "%8s: %.50s\n", LABELS[static_cast<std::size_t>(op)], criteria->lines[i].c_str());
      ++printed;
    }
  }
  printer_print(p, "\n\n");
  return printed;
}

void print_document_pages(Program& p, PrintSource& source, const PrintHeading& h, std::int32_t body_offset) {
  source.seek(body_offset);
  const std::string date = date_text(p.platform.clock.now());
  const std::string path = str(h.path);
  int line = 66;
  int page = 0;
  char piece[85];
  while (!source.at_end()) {
    std::memset(piece, 0, sizeof piece);
    if (!source.read_line(piece, DOCUMENT_PIECE + 1)) break;
    if (line >= PAGE_LINES) {
      ++page;
      if (page != 1)
        printer_print(p, "\f\n    File: %-28s%24s%14s%-4d\n   Title: %.70s\n\n\n", path.c_str(), date.c_str(), "Page: ",
                      page, str(h.title).c_str());
      show_page_number(p, page);
      line = 6;
      if (page == 1) {
        printer_print(p, "\n%s", str(h.banner).c_str());
        printer_print(p, "\n    File: %-28s%24s%14s%-4d\n\nDataBase: %.70s\n   Title: %.70s\n", path.c_str(),
                      date.c_str(), "Page: ", page, str(h.database_title).c_str(), str(h.title).c_str());
        line += print_criteria(p, h.criteria) + 4;
      }
    }
    printer_print(p, "%s", piece);
    ++line;
    if (leaving(p)) return;
  }
  printer_print(p, "\n%48s\f", "<< End of Text >>");
}

void print_table_parts(Program& p, PrintSource& source, const PrintHeading& h,
                       const std::vector<std::string>& title_lines, int width, std::int32_t body_offset) {
  source.seek(body_offset);
  const std::string date = date_text(p.platform.clock.now());
  const std::string path = str(h.path);
  std::vector<char> row(1024);
  for (int c = 0; c < width; c += PART_COLUMNS) {
    source.seek(body_offset);
    printer_print(p, "\n%s", str(h.banner).c_str());
    printer_print(p, "\n    File: %-28s%24s%14s%-4d\n\nDataBase: %.70s\n    From: %.70s\n", path.c_str(),
                  date.c_str(), "Part: ", c / PART_COLUMNS + 1, str(h.database_title).c_str(), str(h.title).c_str());
    print_criteria(p, h.criteria);
    for (const std::string& t : title_lines) printer_print(p, "%s\n", t.c_str());
    printer_print(p, "\n");
    if (leaving(p)) return;
    while (!source.at_end()) {
      std::fill(row.begin(), row.end(), '\0');
      if (!source.read_line(row.data(), TABLE_ROW + 1)) break;
      const int n = static_cast<int>(std::strlen(row.data()));
      for (int i = 0; i < n; ++i)
        if (row[static_cast<std::size_t>(i)] < 0x20 || row[static_cast<std::size_t>(i)] > 0x7E) row[static_cast<std::size_t>(i)] = ' ';
      const int r = n - c;
      if (r > PART_COLUMNS)
        printer_print(p, "%.80s\n", row.data() + c);
      else if (r >= 2)
        // The row's last character (its line end, now a blank) is left out.
        printer_print(p, "%.*s\n", r - 1, row.data() + c);
      else
        printer_print(p, "\n");
      if (leaving(p)) return;
    }
    printer_print(p, "\n%49s\f", "<< End of Table >>");
    if (leaving(p)) return;
  }
}

// Opens the printer and window 6, runs the printer check, then runs `pages` from its restart
// point until it ends or is quit. Returns 0, `no_printer` or 3.
template <typename Pages>
int run_print(Program& p, std::string_view path, int no_printer, Pages pages) {
  const std::string device = printer_device_name(p.printer.port);
  if (!p.platform.printer.open_job(device)) return no_printer;
  make_window(p, window_spec(WindowId::print_progress));
  open_window(p, WindowId::print_progress);
  put_string(p, 9, 12, format_text("Printing out file \"%s\"", str(path).c_str()), CYAN_ON_BLACK);
  put_string(p, 10, 12, "Press ESCAPE to interrupt", CYAN_ON_BLACK);
  install_print_handlers(p);
  int result = 0;
  const std::uint8_t status = p.platform.printer.status(device);
  if (status & (platform::PRINTER_TIME_OUT | platform::PRINTER_IO_ERROR | platform::PRINTER_OUT_OF_PAPER)) {
    show_printer_check_dialog(p);
    result = PRINT_QUIT;
  } else {
    do {
      p.output.leave_code = PRINT_GOING_ON;
      pages();
    } while (p.output.leave_code == PRINT_RESTART);
    result = p.output.leave_code == PRINT_QUIT ? PRINT_QUIT : 0;
    p.output.leave_code = PRINT_GOING_ON;
  }
  if (result == PRINT_QUIT) {
    p.platform.printer.abandon_job();
  } else {
    // The device may still be taking the printout: keys are answered meanwhile, and Escape
    // stops the wait. A printout the device did not take in the end is a printer error.
    int closed;
    while ((closed = p.platform.printer.try_close_job()) == platform::PRINTER_BUSY) {
      if (key_waiting(p) && read_key(p) == KEY_ESCAPE) {
        p.platform.printer.abandon_job();
        closed = 0;
        result = PRINT_QUIT;
        break;
      }
      p.platform.clock.idle();
    }
    if (closed != 0) {
      show_printer_check_dialog(p);
      result = PRINT_QUIT;
    }
  }
  remove_print_handlers(p);
  close_window(p, WindowId::print_progress);
  WindowRecord& w = p.ui.window(WindowId::print_progress);
  w.save_buffer = {};
  w.created = false;
  return result;
}

}  // namespace

std::string printer_device_name(int port) {
  switch (port) {
    case 1: return "LPT1";
    case 2: return "LPT2";
    case 3: return "LPT3";
    default: return "PRN";
  }
}

std::string date_text(const platform::DateTime& t) {
  static constexpr std::array<const char*, 7> DAYS{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr std::array<const char*, 12> MONTHS{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static constexpr std::array<int, 12> MONTH_OFFSETS{0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  const int month = std::clamp(t.month, 1, 12);
  const int y = month < 3 ? t.year - 1 : t.year;
  const int weekday = ((y + y / 4 - y / 100 + y / 400 + MONTH_OFFSETS[static_cast<std::size_t>(month - 1)] + t.day) % 7 + 7) % 7;
  return format_text("%s %s %02d %02d:%02d:%02d %4d", DAYS[static_cast<std::size_t>(weekday)],
                     MONTHS[static_cast<std::size_t>(month - 1)], t.day, t.hour, t.minute, t.second, t.year);
}

int printer_print(Program& p, const char* format, ...) {
  if (leaving(p)) return 0;
  if (key_waiting(p)) {
    if (read_key(p) == KEY_ESCAPE) run_interrupt_menu(p);
    if (leaving(p)) return 0;
  }
  char buffer[1024];
  va_list args;
  va_start(args, format);
  const int formatted = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (formatted < 0) return 0;
  const int n = std::min(formatted, 1023);
  for (int i = 0; i < n && !leaving(p); ++i) send_character(p, buffer[i]);
  return n;
}

KeyCode show_printer_check_dialog(Program& p) {
  put_string(p, 12, 15, "Printer Error!", RED_ON_GREY);
  put_string(p, 13, 15, "Please check your printer connection, ", CYAN_ON_BLACK);
  put_string(p, 14, 15, "   paper supply, and on-line switch", CYAN_ON_BLACK);
  put_string(p, 16, 15, "Hit ESCape to abort, then re-try", CYAN_ON_BLACK);
  for (;;) {
    const KeyCode k = read_key(p);
    if (k == KEY_F1) {
      show_help(p, PRINT_HELP_TOPIC);
    } else if (k == KEY_ESCAPE) {
      clear_menu_area(p, 16);
      return k;
    } else {
      beep(p, 200, 1);
    }
  }
}

void install_print_handlers(Program& p) {
  if (!p.output.handlers_installed) {
    p.platform.keyboard.set_break_enabled(false);
    p.output.handlers_installed = true;
  }
  p.output.print_error = PRINT_NO_ERROR;
}

void remove_print_handlers(Program& p) {
  if (!p.output.handlers_installed) return;
  p.platform.keyboard.set_break_enabled(true);
  p.output.handlers_installed = false;
}

int print_document_from(Program& p, PrintSource& source, const PrintHeading& heading, std::int32_t body_offset) {
  return run_print(p, heading.path, 1, [&] { print_document_pages(p, source, heading, body_offset); });
}

int print_table_from(Program& p, PrintSource& source, const PrintHeading& heading,
                     const std::vector<std::string>& title_lines, int width, std::int32_t body_offset) {
  return run_print(p, heading.path, -1, [&] { print_table_parts(p, source, heading, title_lines, width, body_offset); });
}

int print_document(Program& p, std::string_view path, std::string_view database_title) {
  DocumentFile f = p.documents.store.open_path(path, ReadMode::text);
  if (!f) return 1;
  const DocumentHeader header = read_document_header(f);
  StoreSource source(f);
  const std::string banner = get_banner_line(p);
  const PrintHeading heading{path, database_title, header.title, banner, &p.search.criteria};
  return print_document_from(p, source, heading, header.body_position);
}

int print_table(Program& p, std::string_view path, int title_lines, int width, std::int32_t body_offset) {
  DocumentFile f = p.documents.store.open_path(path, ReadMode::text);
  if (!f) return -1;
  std::vector<std::string> titles;
  const int count = std::clamp(title_lines, 0, TABLE_TITLE_LINES);
  for (int i = 0; i < count; ++i) titles.push_back(p.documents.table_title_lines[static_cast<std::size_t>(i)]);
  StoreSource source(f);
  const std::string banner = get_banner_line(p);
  const std::string database_title = current_database_title(p.catalogue);
  const PrintHeading heading{path, database_title, p.documents.current_document_title, banner, &p.search.criteria};
  return print_table_from(p, source, heading, titles, width, body_offset);
}

}  // namespace qf
