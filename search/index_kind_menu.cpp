#include "search/index_kind_menu.h"

#include <cstdint>
#include <string>
#include <vector>

#include "disc/disc_dialogs.h"
#include "search/index_files.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace qf {

namespace {

// The reason's place: the rows below the box (window 26, rows 8 to 11), as wide as it.
constexpr int REASON_ROW = 12;
constexpr int BOX_LEFT = 35;
constexpr int BOX_RIGHT = 79;
constexpr std::size_t REASON_LINES = 8;  // rows 12 to 19

}  // namespace

void show_no_indexes(Screen& s, std::string_view reason) {
  open_window(s, WindowId::no_indexes);
  put_string(s, 9, 37, " No indexes available for this selection ", WHITE_ON_RED);
  put_string(s, 10, 37, "        Press ESCAPE to continue         ", WHITE_ON_RED);
  // The reason lies outside the box's window: what it covers is kept and put back with the box.
  constexpr std::size_t width = BOX_RIGHT - BOX_LEFT + 1;
  const std::vector<std::string> lines = reason_lines(reason, width - 2, REASON_LINES);
  std::vector<std::uint8_t> under;
  for (int r = 0; r < static_cast<int>(lines.size()); ++r)
    for (int c = BOX_LEFT; c <= BOX_RIGHT; ++c) {
      under.push_back(char_at(s, REASON_ROW + r, c));
      under.push_back(attr_at(s, REASON_ROW + r, c));
    }
  for (std::size_t r = 0; r < lines.size(); ++r) {
    std::string text = lines[r];
    text.resize(width - 2, ' ');
    put_string(s, REASON_ROW + static_cast<int>(r), BOX_LEFT, " " + text + " ", WHITE_ON_RED);
  }
  beep(s);
  while (read_key(s) != KEY_ESCAPE) beep(s);
  std::size_t i = 0;
  for (int r = 0; r < static_cast<int>(lines.size()); ++r)
    for (int c = BOX_LEFT; c <= BOX_RIGHT; ++c, i += 2) put_char(s, REASON_ROW + r, c, under[i], under[i + 1]);
  close_window(s, WindowId::no_indexes);
}

int open_database_index(Screen& s, IndexState& ix, std::string_view database_code, IndexKind kind) {
  reset_index(ix);
  if (open_index(ix, s.platform.dos, postings_path(database_code, kind), dictionary_path(database_code, kind)) == 0)
    return 0;
  show_no_indexes(s, index_fault(ix));
  return -1;
}

IndexMenuOutcome run_index_kind_menu(Screen& s, WindowId menu, int& row,
                                     const std::function<void(IndexKind kind)>& open) {
  IndexMenuOutcome outcome;
  open_window(s, menu);
  draw_menu_names(s, menu);
  for (;;) {
    const KeyCode k = run_menu(s, menu, row);
    if (k == KEY_ENTER) {
      outcome.screen_opened = true;
      open(index_kind_of_row(row));
      show_status_hint(s, 0);
      continue;
    }
    if (k == KEY_ESCAPE || k == KEY_LEFT || k == KEY_RIGHT || is_menu_accelerator(k)) {
      close_window(s, menu);
      outcome.key = k;
      return outcome;
    }
    beep(s);
  }
}

}  // namespace qf
