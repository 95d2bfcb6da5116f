#include "search/browse.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "search/index_files.h"
#include "search/index_kind_menu.h"
#include "ui/help.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace qf {

namespace {

constexpr int TOP = 1;
constexpr int LEFT = 21;
constexpr int LIST_ROWS = 19;
constexpr int FIND_COLUMN = LEFT + 9;
constexpr int NAME_CHARS = 30;
constexpr int BAR_WIDTH = 39;
constexpr const char* BROWSE_STATUS = "Arrow and PgUp/PgDown move, Enter selects, F2 restarts, ESCape back, F1 Help";

bool is_typed_char(KeyCode k) { return k >= 32 && k < 127; }

class Browser {
 public:
  Browser(Screen& s, SearchState& search, IndexKind kind, const ShowTitles& show_titles)
      : s_(s), search_(search), kind_(kind), show_titles_(show_titles) {}
  BrowseResult run();

 private:
  IndexState& ix() { return search_.index; }
  KeyWindow& w() { return search_.index.window; }
  WindowRecord& window() { return s_.ui.window(WindowId::index_browser); }
  int text_attr() { return window().fill_attr; }

  void draw_frame();
  void show_page();
  void fill_below_cursor();
  void home();
  void up();
  void end();
  void find(KeyCode c);
  void select();
  int row_of(const std::string& key);
  void place_find_cursor() {
    set_cursor(s_, TOP + 1, FIND_COLUMN + static_cast<int>(name_.size()));
    set_cursor_visible(s_, 1);
  }

  Screen& s_;
  SearchState& search_;
  IndexKind kind_;
  const ShowTitles& show_titles_;
  std::string name_;
  int bar_row_ = 0;
  int bar_move_ = 0;
};

void Browser::draw_frame() {
  const int frame = window().frame_attr;
  const int right = window().right;
  put_char(s_, TOP + 2, LEFT, 195, frame);
  for (int c = LEFT + 1; c < right; ++c) put_char(s_, TOP + 2, c, 196, frame);
  put_char(s_, TOP + 2, right, 180, frame);
  put_char(s_, TOP + 2, LEFT + 7, 194, frame);
  for (int r = TOP + 3; r < TOP + 3 + LIST_ROWS; ++r) put_char(s_, r, LEFT + 7, 179, frame);
  put_char(s_, TOP + 22, LEFT + 7, 193, frame);
  put_string(s_, TOP + 1, LEFT + 3, "Find: " + std::string(NAME_CHARS, '_'), text_attr());
}

// Keeps 19 keys below the cursor in the window while the index has them.
void Browser::fill_below_cursor() {
  if (w().block_a >= 1 && w().entries() < w().cursor_entry + LIST_ROWS && !window_at_end_of_index(ix()))
    load_block(ix(), (w().block_b != 0 ? w().block_b : w().block_a) + 1);
}

void Browser::show_page() {
  fill_below_cursor();
  int i = 0;
  for (; i < LIST_ROWS && w().cursor_entry + i < w().entries(); ++i) {
    const int entry = w().cursor_entry + i;
    char count[8];
    std::snprintf(count, sizeof count, "%4d", static_cast<int>(w().documents[static_cast<std::size_t>(entry)]));
    put_string(s_, TOP + 3 + i, LEFT + 2, count, text_attr());
    std::string key = window_key(ix(), entry);
    key.resize(NAME_CHARS, ' ');
    if (kind_ == IndexKind::authors) {
      for (std::size_t k = 0; k < key.size(); ++k) {
        const bool starts = k == 0 || (k < 28 && (key[k - 1] == ' ' || key[k - 1] == '-'));
        if (starts && key[k] >= 'a' && key[k] <= 'z') key[k] = static_cast<char>(key[k] - 'a' + 'A');
      }
    }
    put_string(s_, TOP + 3 + i, LEFT + 9, key, text_attr());
  }
  // The bar cannot go below the last key; an empty index keeps one (blank) row.
  window().row_limit = std::max(i, 1);
  for (int r = i; r < LIST_ROWS; ++r) {
    put_string(s_, TOP + 3 + r, LEFT + 2, "    ", text_attr());
    put_string(s_, TOP + 3 + r, LEFT + 9, std::string(NAME_CHARS, ' '), text_attr());
  }
  if (bar_row_ >= window().row_limit) {  // the bar's row is empty now: up to the last key
    set_attr_run(s_, window().top + 1 + bar_row_, LEFT + 1, BAR_WIDTH, text_attr());
    bar_row_ = window().row_limit - 1;
  }
}

// The bar on the first row goes to the key above it: the list moves by that one key, and near
// the end of the index (where Find leaves the last keys above empty rows) it fills its page
// again from above, the bar staying on that key.
void Browser::up() {
  if (move_cursor(ix(), -1, false) < 0) return;  // the first key of the index
  fill_below_cursor();
  const std::string wanted = window_key(ix(), w().cursor_entry);
  const int below = w().entries() - w().cursor_entry;
  if (below < LIST_ROWS) move_cursor(ix(), below - LIST_ROWS, false);
  show_page();
  bar_move_ = std::max(row_of(wanted), 0) - bar_row_;
}

void Browser::home() {
  bar_move_ = -bar_row_;
  load_block(ix(), ix().header.first_block);
  w().cursor_entry = 0;
  w().cursor_text = 0;
  show_page();
}

void Browser::end() {
  load_block(ix(), ix().header.last_block);
  if (w().entries() < LIST_ROWS) load_block(ix(), ix().header.last_block - 1);
  w().cursor_entry = std::max(0, w().entries() - 1);
  w().cursor_text = w().entries() > 0 ? w().key_starts[static_cast<std::size_t>(w().cursor_entry)] : 0;
  move_cursor(ix(), -(LIST_ROWS - 1), true);
  const int target = std::clamp(w().entries() - 1 - w().cursor_entry, 0, LIST_ROWS - 1);
  show_page();
  bar_move_ = target - bar_row_;
}

// The list row (0-18) where a key stands below the cursor, or -1.
int Browser::row_of(const std::string& key) {
  for (int i = 0; i < LIST_ROWS && w().cursor_entry + i < w().entries(); ++i)
    if (window_key(ix(), w().cursor_entry + i) == key) return i;
  return -1;
}

void Browser::find(KeyCode c) {
  put_char(s_, TOP + 1, FIND_COLUMN + static_cast<int>(name_.size()), static_cast<std::uint8_t>(c), text_attr());
  name_.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c));
  place_find_cursor();
  locate_key(ix(), name_);
  // Room around the found key for the page and for the two keys above it.
  if (w().entries() < w().cursor_entry + 2 * LIST_ROWS && !window_at_end_of_index(ix()))
    load_block(ix(), (w().block_b != 0 ? w().block_b : w().block_a) + 1);
  // Two keys above the found one, and at the end of the index a full last page.
  if ((w().cursor_entry < 2 || w().block_b == 0) && ix().header.first_block < w().block_a)
    load_block(ix(), w().block_a - 1);
  const int found = w().cursor_entry;
  const std::string found_key = window_key(ix(), found);
  int target = 0;
  if (found >= 2) {
    // The page flag keeps a full page below the list's first key, which near the end of the
    // index moves the list further up: the bar follows the found key, wherever it then stands.
    move_cursor(ix(), -2, w().entries() >= found + 2);
    target = std::max(row_of(found_key), 0);
  } else {
    target = found;
    w().cursor_entry = 0;
    w().cursor_text = 0;
  }
  show_page();
  target = std::min(target, window().row_limit - 1);
  bar_move_ = target - bar_row_;
}

void Browser::select() {
  if (w().entries() == 0) {
    beep(s_);
    return;
  }
  SearchState& s = search_;
  move_cursor(ix(), bar_row_, false);
  std::string key;
  int documents = 0;
  std::uint32_t offset = 0;
  if (read_entry(ix(), key, documents, offset) != 1) {
    move_cursor(ix(), -bar_row_, false);
    beep(s_);
    return;
  }
  s.criteria.lines[0] = key;
  s.criteria.operators[0] = QueryOperator::AND;
  s.criteria.operators[1] = QueryOperator::NONE;
  postings_to_docset(ix(), offset, documents, s.result_docs);
  move_cursor(ix(), -bar_row_, false);

  // The chosen key goes to the fourth row while the title list is open.
  int moved = 0;
  const int bar_row = bar_row_;  // the page shown below may hold fewer rows than the bar's
  int shown_row = bar_row_;
  if (bar_row_ > 3) {
    set_attr_run(s_, window().top + 1 + bar_row_, LEFT + 1, BAR_WIDTH, text_attr());
    move_cursor(ix(), bar_row_ - 3, true);
    show_page();
    shown_row = std::max(row_of(key), 0);
    moved = bar_row - shown_row;
    set_attr_run(s_, window().top + 1 + shown_row, LEFT + 1, BAR_WIDTH, window().highlight_attr);
  }
  set_cursor_visible(s_, 0);
  TermList terms;
  terms.count = 1;
  terms.terms[0] = browse_term(kind_, key);
  show_titles_(1, &terms);
  place_find_cursor();
  if (moved != 0) {
    move_cursor(ix(), -moved, false);
    set_attr_run(s_, window().top + 1 + shown_row, LEFT + 1, BAR_WIDTH, text_attr());
    bar_row_ = bar_row;
    show_page();
  }
}

BrowseResult Browser::run() {
  open_window(s_, WindowId::index_browser);
  draw_frame();
  place_find_cursor();
  const int saved_top = window().top;
  window().top = saved_top + 2;
  name_.clear();
  bar_row_ = bar_move_ = 0;
  home();
  for (;;) {
    show_status_line(s_, std::string_view(BROWSE_STATUS), WHITE_ON_RED);
    // Digits are typed into the Find field, whatever Num Lock says.
    const KeyCode k = run_list(s_, WindowId::index_browser, bar_row_, bar_move_, UnusedKeys::hand_back, KeypadDigits::stay_digits);
    bar_move_ = 0;
    switch (k) {
      case KEY_HOME: home(); break;
      case KEY_UP: up(); break;
      case KEY_PGUP:
        move_cursor(ix(), -16, true);
        show_page();
        break;
      case KEY_DOWN:
        if (w().entries() > w().cursor_entry + bar_row_ + 1) {
          move_cursor(ix(), 1, true);
          show_page();
        }
        break;
      case KEY_PGDN:
        if (w().block_a == ix().header.last_block && w().entries() <= w().cursor_entry + bar_row_ + LIST_ROWS) break;
        move_cursor(ix(), 16, true);
        show_page();
        break;
      case KEY_END: end(); break;
      case KEY_LEFT:
      case KEY_RIGHT: break;
      case KEY_F1: show_help(s_, HelpTopic::index_browser); break;
      case KEY_F2:
        name_.clear();
        put_string(s_, TOP + 1, FIND_COLUMN, std::string(NAME_CHARS, '_'), text_attr());
        place_find_cursor();
        break;
      case KEY_BACKSPACE:
      case KEY_DELETE:
        if (!name_.empty()) {
          name_.pop_back();
          put_char(s_, TOP + 1, FIND_COLUMN + static_cast<int>(name_.size()), '_', text_attr());
          place_find_cursor();
        }
        break;
      case KEY_ESCAPE:
        window().top = saved_top;
        window().row_limit = 0;
        close_index(ix());
        set_cursor_visible(s_, 0);
        close_window(s_, WindowId::index_browser);
        return BrowseResult::left;
      case KEY_ENTER:
      case KEY_F10: select(); break;
      default:
        if (is_typed_char(k) && static_cast<int>(name_.size()) < NAME_CHARS) {
          find(k);
        } else {
          beep(s_);
        }
    }
  }
}

}  // namespace

std::string browse_term(IndexKind kind, std::string_view key) {
  std::string term(key);
  if (kind == IndexKind::authors) {
    const std::size_t cut = term.find_first_of(",. ");
    if (cut != std::string::npos) term.resize(cut);
  } else if (const std::size_t star = term.find('*'); star != std::string::npos) {
    term.resize(star + 1);
  }
  return term;
}

BrowseResult browse_index(const SearchParts& parts, IndexKind kind) {
  if (open_database_index(parts.screen, parts.search.index, parts.catalogue.current.code, kind) != 0)
    return BrowseResult::no_index;
  Browser b(parts.screen, parts.search, kind, parts.show_titles);
  return b.run();
}

IndexMenuOutcome run_browse_menu(const SearchParts& parts, WindowId menu, int& row) {
  return run_index_kind_menu(parts.screen, menu, row, [&parts](IndexKind kind) { browse_index(parts, kind); });
}

}  // namespace qf
