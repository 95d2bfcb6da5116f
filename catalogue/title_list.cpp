/*
 * Lists the titles of the found documents in a framed window and opens the chosen one, asking the
 * catalogue for one slice at a time. run() counts the documents, builds the first slice, then
 * turns each key into a move and redraws. An entry can span several lines, so cur_ counts entries
 * while top_ counts lines, and first_lines_ links the two. Both are relative to the slice starting
 * at rank e_, so a move that swaps slices shifts them before it steps. build() must run before any
 * entry is looked up.
 */
#include "catalogue/title_list.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/entry_list.h"
#include "disc/disc_dialogs.h"
#include "search/docset_ops.h"
#include "ui/help.h"
#include "ui/keys.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace qf {

namespace {

constexpr int MAX_VISIBLE_LINES = 13;
constexpr int LIST_TOP = 9;
constexpr std::string_view NO_TITLES = "No titles to show: MENUTEXT.IDX does not list these documents -- any key";

class TitleList {
 public:
  TitleList(Screen& s, EntryList& entries, Catalogue& catalogue, SectionKind kind, const FoundSet& found,
            const OpenEntry& open)
      : s_(s), entries_(entries), catalogue_(catalogue), kind_(kind), found_(found), open_(open) {}
  void run();

 private:
  EntryList& list() { return entries_; }
  int lines() const { return entries_.count; }
  int entries() const { return static_cast<int>(first_lines_.size()); }
  int first_line(int entry) const { return first_lines_[static_cast<std::size_t>(entry)]; }
  int last_line(int entry) const { return entry + 1 < entries() ? first_line(entry + 1) - 1 : lines() - 1; }
  int entry_of_line(int line) const {
    int e = 0;
    while (e + 1 < entries() && first_line(e + 1) <= line) ++e;
    return e;
  }
  int rank_in_slice() const { return cur_ + 1; }
  // The screen rows of the current entry's lines that show (none in an empty list).
  int bar_first_row() const { return entries() == 0 ? -1 : LIST_TOP + 1 + std::max(first_line(cur_), top_) - top_; }
  int bar_last_row() const {
    return entries() == 0 ? -1 : LIST_TOP + 1 + std::min(last_line(cur_), top_ + v_ - 1) - top_;
  }

  void build(int first_rank);
  void draw();
  void highlight(int attr);
  void slice_forward();
  void slice_back();
  void down();
  void up();
  void page_down();
  void page_up();
  bool end_is_last() const { return cur_ == entries() - 1 && e_ + SLICE_DOCUMENTS - 1 >= total_; }
  // The next or previous document asked for by the viewer, opened at once while there is one.
  void open_current();

  Screen& s_;
  EntryList& entries_;
  Catalogue& catalogue_;
  SectionKind kind_;
  // Held by reference, so the caller's found set and callback must outlive the list; it lives only
  // for the call to run().
  const FoundSet& found_;
  const OpenEntry& open_;
  int total_ = 0;
  int e_ = 1;     // rank of the slice's first document
  int top_ = 0;   // first line shown
  int v_ = 1;     // lines shown
  int cur_ = 0;   // current entry of the slice
  std::vector<int> first_lines_;
};

// Refills the lines and their index but leaves top_ and cur_ alone: they still refer to the old
// slice until the caller shifts or resets them.
void TitleList::build(int first_rank) {
  e_ = std::max(1, first_rank);
  catalogue_.build_title_slice(found_.documents, entries_, e_, SLICE_DOCUMENTS, kind_);
  first_lines_.clear();
  for (int i = 0; i < lines(); ++i) {
    const char k = list().lines[static_cast<std::size_t>(i)].kind;
    if (k == 'S' || k == 'A') first_lines_.push_back(i);
  }
  // Lines without any entry start count as one entry, so that a list with lines has something to
  // select.
  if (first_lines_.empty() && lines() > 0) first_lines_.push_back(0);
}

void TitleList::draw() {
  for (int i = 0; i < v_; ++i) {
    const int row = LIST_TOP + 1 + i;
    // Blanking the row first removes the rest of a longer title, and clears rows below the end of
    // a slice shorter than the window.
    fill_area(s_, row, 1, row, 78, WHITE_ON_BLUE);
    const int line = top_ + i;
    if (line < lines()) put_string(s_, row, 2, list().lines[static_cast<std::size_t>(line)].text, WHITE_ON_BLUE);
  }
}

void TitleList::highlight(int attr) {
  if (entries() == 0) return;
  for (int line = first_line(cur_); line <= last_line(cur_); ++line)
    if (line >= top_ && line < top_ + v_) set_attr_run(s_, LIST_TOP + 1 + (line - top_), 1, 78, attr);
}

// The next 50 documents come in behind the slice; what is in view stays where it is.
void TitleList::slice_forward() {
  if (entries() <= SLICE_STEP) return;
  // Measured before build() replaces the index: top_ must move up by the lines of the 50 entries
  // that leave.
  const int dropped = first_line(SLICE_STEP);
  build(e_ + SLICE_STEP);
  top_ = std::max(0, top_ - dropped);
  cur_ = std::clamp(cur_ - SLICE_STEP, 0, std::max(0, entries() - 1));
}

void TitleList::slice_back() {
  const int old_e = e_;
  build(std::max(1, e_ - SLICE_STEP));
  // Fewer than 50 when the slice stops at rank 1: going back from rank 31 adds 30 entries in
  // front, and cur_ and top_ move down past them.
  const int added = old_e - e_;
  if (added <= 0 || added >= entries()) return;
  const int added_lines = first_line(added);
  top_ += added_lines;
  cur_ += added;
}

void TitleList::down() {
  // With 200 documents and the slice at 1, rank 71 triggers the swap to 51, where the same
  // document has rank 21; the step then goes on to document 72.
  if (e_ + SLICE_DOCUMENTS - 1 < total_ && rank_in_slice() > 70) slice_forward();
  if (cur_ + 1 >= entries()) {
    beep(s_);
    return;
  }
  ++cur_;
  // Scrolls just far enough for the entry's last line to reach the bottom row.
  if (last_line(cur_) >= top_ + v_) top_ = last_line(cur_) - v_ + 1;
}

void TitleList::up() {
  if (e_ > 1 && rank_in_slice() < 10) slice_back();
  if (cur_ == 0) {
    beep(s_);
    return;
  }
  --cur_;
  if (first_line(cur_) < top_) top_ = first_line(cur_);
}

void TitleList::page_down() {
  // Swaps earlier than down() does, because a page can pass many entries at once and needs them
  // already in the slice.
  if (e_ + SLICE_DOCUMENTS - 1 < total_ && rank_in_slice() > 55) slice_forward();
  if (top_ + v_ >= lines()) {
    beep(s_);
    return;
  }
  const int old_top = top_;
  // One line of the old page stays in view, and the page stops at the list's end. The check above
  // ensures that lines() - v_ is positive here.
  top_ = std::min(top_ + v_ - 1, lines() - v_);
  cur_ = entry_of_line(top_);
  // Back to the first line of that entry, unless that undoes the move: the last page may have
  // to begin inside an entry for the list's last line to come into view.
  // The highlight then goes to the first entry shown whole.
  if (first_line(cur_) > old_top) {
    top_ = first_line(cur_);
  } else if (first_line(cur_) < top_ && cur_ + 1 < entries()) {
    ++cur_;
  }
}

void TitleList::page_up() {
  if (e_ > 1 && rank_in_slice() < 20) slice_back();
  if (top_ == 0 && cur_ == 0) {
    beep(s_);
    return;
  }
  // Less than a full page above: go to the very top, where top_ - (v_ - 1) could otherwise leave a
  // partial page.
  if (top_ < v_) {
    top_ = 0;
    cur_ = 0;
    return;
  }
  top_ -= v_ - 1;
  int e = entry_of_line(top_);
  if (first_line(e) < top_ && e + 1 < entries()) ++e;
  cur_ = e;
  top_ = first_line(e);
}

void TitleList::open_current() {
  for (;;) {
    // Looked up again on each pass, since a slice swap below refills the list. There must be at
    // least one entry, which run() checks first.
    const EntryLine& line = list().lines[static_cast<std::size_t>(first_line(cur_))];
    const ViewResult r = open_(line, found_);
    if (r != ViewResult::next && r != ViewResult::previous) break;
    const bool forward = r == ViewResult::next;
    if (forward && e_ + SLICE_DOCUMENTS - 1 < total_ && rank_in_slice() > 70) slice_forward();
    if (!forward && e_ > 1 && rank_in_slice() < 10) slice_back();
    const int next = cur_ + (forward ? 1 : -1);
    if (next < 0 || next >= entries()) {
      close_window(s_, WindowId::viewer);
      draw();
      beep(s_);
      return;
    }
    cur_ = next;
    if (last_line(cur_) >= top_ + v_) top_ = last_line(cur_) - v_ + 1;
    // Checked after the bottom edge, so that an entry taller than the window shows from its first
    // line.
    if (first_line(cur_) < top_) top_ = first_line(cur_);
  }
  draw();
}

void TitleList::run() {
  total_ = count_documents(found_.documents);
  if (total_ == 0) {
    beep(s_);
    return;
  }
  build(1);
  if (entries() == 0) {
    // The counts said there were documents: say why none can be listed.
    beep(s_);
    make_window(s_, {.id = WindowId::title_list, .top = LIST_TOP, .left = 0, .bottom = LIST_TOP + 2, .right = 79, .frame_style = FRAME_SINGLE, .frame_attr = WHITE_ON_BLUE, .fill_attr = WHITE_ON_BLUE, .highlight_attr = BLUE_ON_GREY});
    open_window(s_, WindowId::title_list);
    put_string(s_, LIST_TOP + 1, 2, NO_TITLES, WHITE_ON_BLUE);
    wait_any_key(s_);
    close_window(s_, WindowId::title_list);
    return;
  }
  if (total_ == 1) {
    const EntryLine& line = list().lines[static_cast<std::size_t>(first_line(0))];
    open_(line, found_);
    close_window(s_, WindowId::viewer);
    return;
  }
  // Fixed by the first slice and kept for the window's life; later slices may have fewer lines.
  v_ = std::min(lines(), MAX_VISIBLE_LINES);
  make_window(s_, {.id = WindowId::title_list, .top = LIST_TOP, .left = 0, .bottom = v_ + LIST_TOP + 1, .right = 79, .frame_style = FRAME_SINGLE, .frame_attr = WHITE_ON_BLUE, .fill_attr = WHITE_ON_BLUE, .highlight_attr = BLUE_ON_GREY});
  open_window(s_, WindowId::title_list);
  show_status_hint(s_, 1);
  draw();
  for (;;) {
    highlight(BLUE_ON_GREY);
    const KeyCode k = read_list_key(s_, WindowId::title_list, bar_first_row(), bar_last_row(), false);
    highlight(WHITE_ON_BLUE);
    switch (k) {
      case KEY_DOWN: down(); break;
      case KEY_UP: up(); break;
      case KEY_PGDN: page_down(); break;
      case KEY_PGUP: page_up(); break;
      case KEY_HOME:
        if (e_ == 1 && cur_ == 0) {
          beep(s_);
          break;
        }
        if (e_ != 1) build(1);
        top_ = 0;
        cur_ = 0;
        break;
      case KEY_END:
        if (end_is_last()) {
          beep(s_);
          break;
        }
        // Of 200 documents the last slice starts at 126. A slice that starts there or later
        // already reaches the end and is kept.
        if (total_ - (SLICE_DOCUMENTS - 1) > e_) build(total_ - (SLICE_DOCUMENTS - 1));
        cur_ = std::max(0, entries() - 1);
        top_ = std::max(0, lines() - v_);
        break;
      case KEY_ENTER:
      case KEY_F10:
        open_current();
        break;
      case KEY_F1: show_help(s_, HelpTopic::title_list); break;
      case KEY_ESCAPE:
        close_window(s_, WindowId::title_list);
        return;
      // Nothing moved, so the redraw is skipped; the loop puts the highlight back.
      default: beep(s_); continue;
    }
    draw();
  }
}

}  // namespace

void show_title_list(Screen& s, Catalogue& c, SectionKind kind, EntryList& lines, const FoundSet& found,
                     const OpenEntry& open) {
  TitleList(s, lines, c, kind, found, open).run();
}

}  // namespace qf
