#include "ui/help.h"

#include <string>

#include "shell/program.h"
#include "ui/keys.h"
#include "ui/messages.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace qf {

namespace {

constexpr int HELP_LINE_MAX = 79;
constexpr int TEXT_TOP = 14, TEXT_LEFT = 6, TEXT_BOTTOM = 22, TEXT_RIGHT = 70;
constexpr int HINT_ROW = 22;

std::string join_path(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (path.empty() || path.back() != '\\') path += '\\';
  return path + std::string(name);
}

// A text line as shown: its first two characters blanked, cut before its last double quote.
std::string prepare_line(std::string line) {
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (const std::size_t quote = line.rfind('"'); quote != std::string::npos) line.resize(quote);
  for (std::size_t i = 0; i < 2 && i < line.size(); ++i) line[i] = ' ';
  if (line.size() > static_cast<std::size_t>(TEXT_RIGHT - TEXT_LEFT + 1)) line.resize(TEXT_RIGHT - TEXT_LEFT + 1);
  return line;
}

void show_not_found(Program& p) {
  open_window(p, WindowId::help_not_found);
  put_string(p, 20, 50, " Helptext file not found ", WHITE_ON_RED);
  put_string(p, 22, 50, " ESCAPE back to program ", WHITE_ON_RED);
  while (read_key(p) != KEY_ESCAPE) beep(p);
  close_window(p, WindowId::help_not_found);
}

void draw_hint(Program& p) {
  const HelpState& h = p.help;
  if (h.page_count <= 1)
    put_string(p, HINT_ROW, 25, " ESCAPE back to program ", WHITE_ON_RED);
  else if (h.current_page <= 1)
    put_string(p, HINT_ROW, 21, " SPACE for more, ESCAPE back ", WHITE_ON_RED);
  else if (h.current_page >= h.page_count)
    put_string(p, HINT_ROW, 18, " UP-ARROW for previous, ESCAPE back ", WHITE_ON_RED);
  else
    put_string(p, HINT_ROW, 12, " SPACE for more, UP-ARROW for previous, ESCAPE back ", WHITE_ON_RED);
}

// Draws the page that starts at the file's current position.
void draw_page(Program& p) {
  HelpState& h = p.help;
  fill_area(p, TEXT_TOP, TEXT_LEFT, TEXT_BOTTOM, TEXT_RIGHT, CYAN_ON_BLACK);
  std::string line;
  for (int i = 0; i < HELP_PAGE_LINES; ++i) {
    const long here = h.file.tell();
    if (!h.file.gets(line, HELP_LINE_MAX)) break;
    if (line[0] == '#') {
      h.file.seek(here, platform::SeekOrigin::set);
      break;
    }
    put_string(p, TEXT_TOP + i, TEXT_LEFT, prepare_line(line), LIGHT_BLUE_ON_BLACK);
  }
  draw_hint(p);
}

void next_page(Program& p) {
  HelpState& h = p.help;
  ++h.current_page;
  if (h.history_count < HELP_MAX_PAGES) h.page_starts[static_cast<std::size_t>(h.history_count++)] = h.file.tell();
  draw_page(p);
}

void previous_page(Program& p) {
  HelpState& h = p.help;
  --h.current_page;
  if (h.history_count > 1) --h.history_count;
  if (h.file.seek(h.page_starts[static_cast<std::size_t>(h.history_count - 1)], platform::SeekOrigin::set) != 0) return;
  draw_page(p);
}

int scan_help_file(Program& p) {
  HelpState& h = p.help;
  h.index.fill(0);
  std::string line;
  for (;;) {
    const long offset = h.file.tell();
    if (!h.file.gets(line, HELP_LINE_MAX)) return 0;  // no end marker: what was found is used
    if (line[0] != '#') continue;
    if (is_end_marker(line)) return 0;
    int numbers[2] = {0, 0};
    if (scan_marker(line, 'H', 2, numbers) < 2) return -1;
    if (numbers[0] > 24) return 0;
    if (numbers[0] >= 0) h.index[static_cast<std::size_t>(numbers[0])] = offset;
  }
}

}  // namespace

int load_help_index(Program& p) {
  HelpState& h = p.help;
  h.file = platform::File::open(p.platform.dos, join_path(p.shell.startup_directory, "helptext."), "rt");
  if (!h.file) {
    const std::string root = std::string(1, p.disc.disc_drive_letter) + ":\\";
    h.file = platform::File::open(p.platform.dos, join_path(root, "helptext."), "rt");
  }
  if (!h.file) return -1;
  return scan_help_file(p);
}

void close_help(Program& p) {
  if (p.shell.help_load_result == 0) p.help.file.close();
}

void show_help(Program& p, int topic) {
  HelpState& h = p.help;
  if (p.shell.help_load_result != 0 || !h.file) {
    show_not_found(p);
    return;
  }
  if (topic < 0 || topic >= HELP_TOPICS) return;
  h.current_page = 0;
  h.history_count = 0;
  if (h.file.seek(h.index[static_cast<std::size_t>(topic)], platform::SeekOrigin::set) != 0) return;
  std::string marker;
  h.file.gets(marker, HELP_LINE_MAX);
  int numbers[2] = {0, 0};
  h.page_count = scan_marker(marker, 'H', 2, numbers) == 2 ? numbers[1] : 0;
  if (h.page_count > HELP_MAX_PAGES) h.page_count = HELP_MAX_PAGES;

  open_window(p, WindowId::help);
  next_page(p);
  for (;;) {
    const KeyCode k = read_key(p);
    if (k == KEY_ESCAPE) break;
    if (h.page_count > 1 && (k == KEY_SPACE || k == KEY_DOWN || k == KEY_PGDN)) {
      if (h.current_page < h.page_count)
        next_page(p);
      else
        beep(p);
    } else if (h.page_count > 1 && (k == KEY_UP || k == KEY_PGUP)) {
      if (h.current_page > 1)
        previous_page(p);
      else
        beep(p);
    } else {
      beep(p);
    }
  }
  close_window(p, WindowId::help);
}

}  // namespace qf
