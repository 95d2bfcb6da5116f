#include "output/copy_to_file.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "catalogue/database_choice.h"
#include "documents/document_store.h"
#include "output/print.h"
#include "ui/messages.h"
#include "shell/program.h"
#include "ui/help.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace qf {

namespace {

constexpr int COPY_HELP_TOPIC = 14;
constexpr int NAME_ROW = 10;
constexpr int NAME_COLUMN = 28;
constexpr int TARGET_NAME_MAX = 40;
constexpr long COPY_BUFFER = 512;

bool is_host_path(std::string_view name) { return !name.empty() && (name[0] == '/' || name[0] == '~'); }

int open_target(Program& p, const std::string& name) {
  platform::Dos& dos = p.platform.dos;
  return is_host_path(name) ? dos.create_host_file(name) : dos.create(name);
}

void show_field(Program& p, const std::string& name) {
  put_string(p, NAME_ROW, NAME_COLUMN, std::string(TARGET_NAME_MAX, '_'), BLUE_ON_GREY);
  put_string(p, NAME_ROW, NAME_COLUMN, name, BLUE_ON_GREY);
}

// A failure on the prompt's row; after a key the same name can be edited again.
void report_on_prompt_row(Program& p, const std::string& name, std::string_view message) {
  beep(p, 200, 1);
  set_cursor_visible(p, 0);
  put_string(p, NAME_ROW, NAME_COLUMN, message, FLASHING_WHITE_ON_RED);
  read_key(p);
  set_cursor_visible(p, 1);
  fill_area(p, NAME_ROW, 26, NAME_ROW, 78, GREY_ON_BLACK);
  show_field(p, name);
}

bool write_all(Program& p, int handle, std::string_view bytes) {
  return p.platform.dos.write(handle, bytes.data(), static_cast<long>(bytes.size())) == static_cast<long>(bytes.size());
}

std::string format_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string format_line(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(std::min(n, 1023)));
}

// Writes the header and the document; false when the target did not take all of it.
bool write_copy(Program& p, std::string_view path, int target, const std::string& date) {
  bool ok = write_all(p, target, get_banner_line(p) + "\n");
  ok = ok && write_all(p, target, format_line("    File: %s         %s\r\n", std::string(path).c_str(), date.c_str()));
  if (ok && path.find(".tab") != std::string_view::npos)
    ok = write_all(p, target, format_line("    From: %.70s\r\n", p.documents.current_document_title.c_str()));
  ok = ok && write_all(p, target, format_line("Database: %.70s\r\n\r\n\r\n", current_database_title(p.catalogue)));
  DocumentFile doc = p.documents.store.open_path(path, ReadMode::binary);
  if (!doc) return ok;
  doc.seek_raw(0, platform::SeekOrigin::set);
  char buffer[COPY_BUFFER];
  for (long n; ok && (n = doc.read_raw(buffer, COPY_BUFFER)) > 0;)
    ok = write_all(p, target, std::string_view(buffer, static_cast<std::size_t>(n)));
  return ok;
}

}  // namespace

void copy_to_file(Program& p, std::string_view path) {
  if (!p.ui.window(WindowId::copy_to_file).created) make_window(p, window_spec(WindowId::copy_to_file));
  open_window(p, WindowId::copy_to_file);
  put_string(p, 8, 26, " Enter the full path and file name of where you want ", WHITE_ON_CYAN);
  put_string(p, 9, 26, " a copy of this material placed on your hard disk:   ", WHITE_ON_CYAN);
  set_cursor(p, NAME_ROW, NAME_COLUMN);
  set_cursor_visible(p, 1);
  std::string name;
  show_field(p, name);
  for (;;) {
    const KeyCode k = read_key(p);
    if (k == KEY_ESCAPE) break;
    if (k == KEY_ENTER) {
      const std::string date = date_text(p.platform.clock.now());
      const int target = open_target(p, name);
      if (target < 0) {
        report_on_prompt_row(p, name, " Cannot open output file -- any key to resume ");
      } else {
        // A full disk must not pass for a finished copy.
        bool ok = write_copy(p, path, target, date);
        ok = p.platform.dos.close(target) == 0 && ok;
        if (ok) break;
        report_on_prompt_row(p, name, " Write failed, copy incomplete -- any key ");
      }
    } else if (k == KEY_BACKSPACE || k == KEY_DELETE) {
      if (!name.empty()) {
        name.pop_back();
        put_char(p, NAME_ROW, NAME_COLUMN + static_cast<int>(name.size()), '_', BLUE_ON_GREY);
      }
    } else if (k == KEY_F1) {
      show_help(p, COPY_HELP_TOPIC);
    } else if (k < KEY_EXTENDED && k >= ' ' && k <= '~' && static_cast<int>(name.size()) < TARGET_NAME_MAX) {
      put_char(p, NAME_ROW, NAME_COLUMN + static_cast<int>(name.size()), static_cast<std::uint8_t>(k), BLUE_ON_GREY);
      name.push_back(static_cast<char>(k));
    } else {
      beep(p, 200, 1);
    }
    set_cursor(p, NAME_ROW, NAME_COLUMN + static_cast<int>(name.size()));
  }
  set_cursor_visible(p, 0);
  close_window(p, WindowId::copy_to_file);
}

}  // namespace qf
