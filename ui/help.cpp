/*
 * Finds the topics of the help file at start-up and later shows one topic at a time, page by page,
 * in a window. load_help_index leaves the open file and the offset of each topic's marker line in
 * Screen::help; show_help seeks to one of these, and next_page and previous_page read on from the
 * file's position. That position is shared state: after a page is drawn it stands where the
 * following page begins. Until load_help_index has succeeded, load_result is -1 and show_help
 * gives the not-found notice instead.
 */
#include "ui/help.h"

#include <string>

#include "ui/keys.h"
#include "ui/messages.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace qf {

namespace {

constexpr int TEXT_TOP = 14, TEXT_LEFT = 6, TEXT_BOTTOM = 22, TEXT_RIGHT = 70;
constexpr int HINT_ROW = 22;

std::string join_path(std::string_view directory, std::string_view name) {
  std::string path(directory);
  // A root such as "D:\" already ends in a backslash and gets no second one; an empty directory
  // gives "\helptext.".
  if (path.empty() || path.back() != '\\') path += '\\';
  return path + std::string(name);
}

// A text line as shown, cut to the window's width.
std::string prepare_line(std::string line) {
  line = help_text_line(std::move(line));
  // The window holds 70 - 6 + 1 = 65 characters. The cut comes after help_text_line, so it counts
  // the characters as shown.
  if (line.size() > static_cast<std::size_t>(TEXT_RIGHT - TEXT_LEFT + 1)) line.resize(TEXT_RIGHT - TEXT_LEFT + 1);
  return line;
}

void show_not_found(Screen& s) {
  open_window(s, WindowId::help_not_found);
  put_string(s, 20, 50, " Helptext file not found ", WHITE_ON_RED);
  put_string(s, 22, 50, " ESCAPE back to program ", WHITE_ON_RED);
  while (read_key(s) != KEY_ESCAPE) beep(s);
  close_window(s, WindowId::help_not_found);
}

void draw_hint(Screen& s) {
  const HelpState& h = s.help;
  if (h.page_count <= 1)
    put_string(s, HINT_ROW, 25, " ESCAPE back to program ", WHITE_ON_RED);
  else if (h.current_page <= 1)
    put_string(s, HINT_ROW, 21, " SPACE for more, ESCAPE back ", WHITE_ON_RED);
  else if (h.current_page >= h.page_count)
    put_string(s, HINT_ROW, 18, " UP-ARROW for previous, ESCAPE back ", WHITE_ON_RED);
  else
    put_string(s, HINT_ROW, 12, " SPACE for more, UP-ARROW for previous, ESCAPE back ", WHITE_ON_RED);
}

// Draws the page that starts at the file's current position.
void draw_page(Screen& s) {
  HelpState& h = s.help;
  fill_area(s, TEXT_TOP, TEXT_LEFT, TEXT_BOTTOM, TEXT_RIGHT, CYAN_ON_BLACK);
  std::string line;
  for (int i = 0; i < HELP_PAGE_LINES; ++i) {
    const long here = h.file.tell();
    if (!h.file.gets(line, HELP_LINE_MAX)) break;
    if (line[0] == '#') {
      // A marker line belongs to the next topic. Going back to its start keeps a later page from
      // running on into that topic's text.
      h.file.seek(here, platform::SeekOrigin::set);
      break;
    }
    put_string(s, TEXT_TOP + i, TEXT_LEFT, prepare_line(line), LIGHT_BLUE_ON_BLACK);
  }
  draw_hint(s);
}

void next_page(Screen& s) {
  HelpState& h = s.help;
  ++h.current_page;
  // The start is noted before draw_page, which moves the position on. For page 1 it is the line
  // after the marker, where show_help stopped reading.
  if (h.history_count < HELP_MAX_PAGES) h.page_starts[static_cast<std::size_t>(h.history_count++)] = h.file.tell();
  draw_page(s);
}

void previous_page(Screen& s) {
  HelpState& h = s.help;
  --h.current_page;
  // On page 3 the history holds three starts; dropping the last leaves page 2's start on top.
  // Drawing page 2 again brings the file to page 3's start, which next_page then notes anew.
  if (h.history_count > 1) --h.history_count;
  if (h.file.seek(h.page_starts[static_cast<std::size_t>(h.history_count - 1)], platform::SeekOrigin::set) != 0) return;
  draw_page(s);
}

// 0 when the file holds at least one topic; an empty or garbled file, with no topic to show,
// is no help file.
int scan_help_file(Screen& s) {
  HelpState& h = s.help;
  h.index.fill(0);
  std::string line;
  bool any_topic = false;
  for (;;) {
    // Taken before the line is read, so that the offset is that of the marker itself and show_help
    // can read its numbers again.
    const long offset = h.file.tell();
    if (!h.file.gets(line, HELP_LINE_MAX)) break;  // no end marker: what was found is used
    if (line[0] != '#') continue;
    if (is_end_marker(line)) break;
    int numbers[2] = {0, 0};
    // A marker needs both its topic number and its page count. One that lacks either fails the
    // whole file, even after good topics.
    if (scan_marker(line, 'H', 2, numbers) < 2) return -1;
    // 24 is the highest number in HelpTopic. A larger one ends the scan, while a negative one is
    // passed over; of two markers with the same number, the later counts.
    if (numbers[0] > 24) break;
    if (numbers[0] >= 0) {
      h.index[static_cast<std::size_t>(numbers[0])] = offset;
      any_topic = true;
    }
  }
  return any_topic ? 0 : -1;
}

}  // namespace

int load_help_index(Screen& s, std::string_view startup_directory, char disc_drive_letter) {
  HelpState& h = s.help;
  h.file = platform::File::open(s.platform.dos, join_path(startup_directory, "helptext."), "rt");
  if (!h.file) {
    const std::string root = std::string(1, disc_drive_letter) + ":\\";
    h.file = platform::File::open(s.platform.dos, join_path(root, "helptext."), "rt");
  }
  h.load_result = h.file ? scan_help_file(s) : -1;
  return h.load_result;
}

void close_help(Screen& s) {
  if (s.help.file) s.help.file.close();
}

void show_help(Screen& s, HelpTopic help_topic) {
  const int topic = static_cast<int>(help_topic);
  HelpState& h = s.help;
  if (h.load_result != 0 || !h.file) {
    show_not_found(s);
    return;
  }
  if (topic < 0 || topic >= HELP_TOPICS) return;
  h.current_page = 0;
  h.history_count = 0;
  if (h.file.seek(h.index[static_cast<std::size_t>(topic)], platform::SeekOrigin::set) != 0) return;
  std::string marker;
  // Besides giving the page count, this read moves the position past the marker to the first line
  // of text.
  h.file.gets(marker, HELP_LINE_MAX);
  int numbers[2] = {0, 0};
  // A topic the file lacks falls on the file's start; when that is no topic either, there is
  // nothing to show.
  if (scan_marker(marker, 'H', 2, numbers) != 2) {
    show_not_found(s);
    return;
  }
  h.page_count = numbers[1];
  // page_starts has HELP_MAX_PAGES entries. With the cap each page that can be reached has its own
  // entry, which previous_page relies on.
  if (h.page_count > HELP_MAX_PAGES) h.page_count = HELP_MAX_PAGES;

  open_window(s, WindowId::help);
  next_page(s);
  for (;;) {
    // A turn of the wheel turns a page.
    KeyCode k = read_input(s);
    // The wheel must become a key before the next test, which drops mouse events without a beep.
    if (k == KEY_WHEEL_UP) k = KEY_PGUP;
    if (k == KEY_WHEEL_DOWN) k = KEY_PGDN;
    if (is_mouse_code(k)) continue;
    if (k == KEY_ESCAPE) break;
    // In a topic of one page the paging keys fall through to the last branch and beep.
    if (h.page_count > 1 && (k == KEY_SPACE || k == KEY_DOWN || k == KEY_PGDN)) {
      if (h.current_page < h.page_count)
        next_page(s);
      else
        beep(s);
    } else if (h.page_count > 1 && (k == KEY_UP || k == KEY_PGUP)) {
      if (h.current_page > 1)
        previous_page(s);
      else
        beep(s);
    } else {
      beep(s);
    }
  }
  close_window(s, WindowId::help);
}

}  // namespace qf
