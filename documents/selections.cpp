#include "documents/selections.h"

#include <algorithm>
#include <string>

#include "disc/cd_rom.h"
#include "disc/disc_state.h"
#include "documents/document_state.h"
#include "documents/document_store.h"
#include "documents/table_viewer.h"
#include "figures/figure_display.h"
#include "ui/help.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace qf {

namespace {

constexpr int MAX_VISIBLE = 15;

void open_selection(const DocumentParts& d, const Selection& s, std::string_view document_directory,
                    const DocumentOrigin& origin) {
  Screen& p = d.screen;
  const std::string path = d.documents.store.selection_path(s.name);
  const DocumentKind kind = document_kind(s.name);
  if (is_audio_kind(kind)) {
    if (!d.disc.cd_audio_unavailable) play_audio_clip(p, p.platform.cdrom, d.disc, s.name);
    return;
  }
  make_window(p, window_spec(WindowId::selection_screen));
  open_window(p, WindowId::selection_screen);
  if (is_text_kind(kind)) {
    show_table(d, path, document_directory, origin);
  } else if (is_picture_kind(kind)) {
    show_figure(d, path, s.name2, document_directory);
    set_cursor_visible(p, 0);
  }
  close_window(p, WindowId::selection_screen);
}

}  // namespace

void show_selections(const DocumentParts& d, const DocumentHeader& header, std::string_view document_directory,
                     const DocumentOrigin& origin, KeypadDigits keypad) {
  Screen& p = d.screen;
  const int n = header.selection_count();
  const int v = n == 0 ? 3 : std::min(n, MAX_VISIBLE);
  int w = 0;
  for (const Selection& s : header.selections) w = std::max(w, static_cast<int>(s.description.size()));
  w = std::min(w, static_cast<int>(DESCRIPTION_LIMIT));
  const int left = std::min(78 - w, 60);
  make_window(p, {.id = WindowId::selection_list, .top = 1, .left = left, .bottom = v + 2, .right = 79, .frame_style = FRAME_SINGLE, .frame_attr = WHITE_ON_BLUE, .fill_attr = WHITE_ON_BLUE, .highlight_attr = BLUE_ON_GREY});
  open_window(p, WindowId::selection_list);
  const int highlight = p.ui.window(WindowId::selection_list).highlight_attr;

  if (n == 0) {
    put_string(p, 2, left + 1, "No Selections for ", highlight);
    put_string(p, 3, left + 1, "  this document.  ", highlight);
    put_string(p, 4, left + 1, "ESCape to continue", highlight);
    show_status_line(p, std::string_view("ESCape to continue"), WHITE_ON_RED);
    while (read_key(p) != KEY_ESCAPE) beep(p);
    close_window(p, WindowId::selection_list);
    return;
  }

  show_status_line(p, std::string_view("ESCape to release menu or use arrows to select another."), WHITE_ON_RED);
  int top = 0;
  int row = 0;
  for (;;) {
    for (int i = 0; i < v; ++i) {
      const std::string& text = header.selections[static_cast<std::size_t>(top + i)].description;
      const int len = std::min(static_cast<int>(text.size()), 78 - left);
      put_string(p, 2 + i, left + 1, std::string_view(text).substr(0, static_cast<std::size_t>(len)), WHITE_ON_BLUE);
      if (left + 1 + len <= 78) fill_area(p, 2 + i, left + 1 + len, 2 + i, 78, WHITE_ON_BLUE);
    }
    const KeyCode k = run_list(p, WindowId::selection_list, row, 0, UnusedKeys::hand_back, keypad);
    const bool all_visible = n <= v;
    switch (k) {
      case KEY_UP:
        if (top > 0) --top;
        else beep(p);
        break;
      case KEY_DOWN:
        if (top + v < n) ++top;
        else beep(p);
        break;
      case KEY_PGUP:
        if (all_visible) row = 0;
        else top = std::max(0, top - (v - 1));
        break;
      case KEY_PGDN:
        if (all_visible) row = v - 1;
        else top = std::min(n - v, top + (v - 1));
        break;
      case KEY_HOME:
        top = 0;
        row = 0;
        break;
      case KEY_END:
        top = std::max(0, n - v);
        row = v - 1;
        break;
      case KEY_F1:
        show_help(p, HelpTopic::selections);
        break;
      case KEY_ENTER:
        open_selection(d, header.selections[static_cast<std::size_t>(top + row)], document_directory, origin);
        break;
      case KEY_ESCAPE:
        close_window(p, WindowId::selection_list);
        return;
      default:
        beep(p);
    }
  }
}

}  // namespace qf
