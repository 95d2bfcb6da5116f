/*
 * Shows a database's contents as nested windows, one for each level, and opens the documents and
 * audio clips at the leaves. ContentsScreen enters level 1, then highlights the current entry,
 * reads a key and acts on it until an action returns a non-zero key. The levels share one
 * EntryList, so going down overwrites the parent's lines and coming back builds them again.
 * ContentsState outlives the screen and keeps start records, saved positions and a copy of level
 * 1.
 */
#include "catalogue/contents.h"

#include <algorithm>
#include <string>

#include "base/invariant.h"
#include "catalogue/catalogue.h"
#include "catalogue/entry_list.h"
#include "disc/cd_rom.h"
#include "disc/disc_state.h"
#include "documents/viewer.h"
#include "ui/help.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace qf {

namespace {

constexpr int DEEPEST_LEVEL = 9;  // deeper levels would leave no row of their window on screen

// Gives 0 both for a choice outside the database list and for a section of 0; callers take a head
// not above 0 as no contents.
int section_head_of(const Catalogue& c, int database_choice) {
  if (database_choice < 0 || database_choice >= c.database_count()) return 0;
  return c.database(database_choice).section;
}

// Level 1 into the list, and the copy that lets the contents screen show it again without
// reading the catalogue.
void build_level1(Catalogue& c, ContentsState& contents, EntryList& list, int head, SectionKind kind) {
  c.build_entry_list(list, head, kind);
  contents.level1_copy = list;
  contents.prepared_section = head;
}

bool is_audio_code(std::string_view code) {
  const std::size_t dot = code.find('.');
  return dot != std::string_view::npos && dot + 1 < code.size() && (code[dot + 1] == 'a' || code[dot + 1] == 'A');
}

class ContentsScreen {
 public:
  ContentsScreen(const DocumentParts& d, Catalogue& catalogue, ContentsState& contents, EntryList& entries, int head)
      : d_(d), p_(d.screen), catalogue_(catalogue), contents_(contents), entries_(entries) {
    contents_.start_record[1] = head;
  }

  KeyCode run() {
    enter_level();
    for (;;) {
      // A list the catalogue could not give whole is not shown as if it were: the contents are
      // left, and the bar says why.
      if (!catalogue_.fault().empty()) return leave_every_level();
      QF_INVARIANT(cursor_in_list(), "the contents' current and top lines within its list");
      highlight(BLUE_ON_GREY);
      // The first level lies under the main bar, whose entries take clicks.
      const KeyCode k = read_list_key(p_, window(), bar_first_row(), bar_last_row(), level_ == 1);
      highlight(WHITE_ON_BLUE);
      if (const KeyCode leave = act(k); leave != 0) return leave;
    }
  }

 private:
  const EntryLine& line(int i) const { return entries_.lines[static_cast<std::size_t>(i)]; }
  int count() const { return entries_.count; }
  WindowId window() const { return contents_level_window(level_); }
  const WindowRecord& record() const { return p_.ui.window(window()); }

  // The last line of the entry whose first line is `first`.
  int entry_end(int first) const {
    // With kinds S C C S, entry_end(0) is 2 and entry_start(2) is 0. In an empty list entry_end(0)
    // is 0, so move_down finds no next entry.
    int i = first + 1;
    while (i < count() && line(i).kind == 'C') ++i;
    return i - 1;
  }
  int entry_start(int i) const {
    while (i > 0 && line(i).kind == 'C') --i;
    return i;
  }

  void build() {
    ContentsState& c = contents_;
    if (level_ == 1) {
      // The section's kind, from its head, holds for every level below it.
      const int head = c.start_record[1];
      kind_ = catalogue_.section_kind(head);
      if (c.prepared_section == head && c.level1_copy.count > 0) {
        entries_ = c.level1_copy;
      } else {
        build_level1(catalogue_, c, entries_, head, kind_);
      }
    } else {
      catalogue_.build_entry_list(entries_, c.start_record[static_cast<std::size_t>(level_)], kind_);
    }
  }

  void enter_level() {
    show_status_hint(p_, level_ == 1 ? 0 : 1);
    build();
    if (!record().open) {
      const int v = visible();
      int w = 0;
      for (int i = 0; i < count(); ++i) w = std::max(w, line(i).length());
      // Two columns more than the longest line, at most 78. A longest line of 40 gives w 42, left
      // 12 and right 55; one of 76 gives w 78, and the window spans columns 0 to 79.
      w = std::min(w + 2, 78);
      const int left = w < 76 ? (78 - w) / 3 : 0;
      make_window(p_, {.id = window(), .top = 2 * level_ + 1, .left = left, .bottom = 2 * level_ + 2 + v, .right = left + w + 1,
                       .frame_style = FRAME_SINGLE, .frame_attr = WHITE_ON_BLUE, .fill_attr = WHITE_ON_BLUE, .highlight_attr = BLUE_ON_GREY});
      open_window(p_, window());
    }
    restore_position();
    draw();
  }

  // Where the level was left, when that is a line of its list (a list read again shorter than
  // it was, as from a disc that no longer reads as it did, starts at its top).
  void restore_position() {
    const SavedPosition& s = contents_.saved[static_cast<std::size_t>(level_)];
    if (s.first_line >= 0 && s.first_line < count()) {
      top_ = s.first_line;
      // The saved line may now lie past the end or on a continuation line, so it is held within
      // the list and taken back to its entry's first line.
      current_ = entry_start(std::min(s.first_line + s.offset, count() - 1));
    } else {
      top_ = 0;
      current_ = 0;
    }
  }

  // Each level starts two rows lower and shows up to two lines fewer: at most 18 at level 1, 2 at
  // level 9, none at 10.
  int visible() const { return std::max(0, std::min(20 - 2 * level_, count())); }

  // The current line and the top line are lines of the list.
  bool cursor_in_list() const {
    return count() == 0 || (current_ >= 0 && current_ < count() && top_ >= 0 && top_ < count());
  }

  void draw() {
    const WindowRecord& w = record();
    // The rows come from the open window, not from visible(), as the list may have been rebuilt
    // with another length since the window was made.
    const int v = w.bottom - w.top - 1;
    for (int r = 0; r < v; ++r) {
      const int row = w.top + 1 + r;
      fill_area(p_, row, w.left + 1, row, w.right - 1, WHITE_ON_BLUE);
      const int i = top_ + r;
      if (i < count()) {
        const std::string& text = line(i).text;
        put_string(p_, row, w.left + 2, std::string_view(text).substr(0, static_cast<std::size_t>(std::max(0, w.right - w.left - 2))), WHITE_ON_BLUE);
      }
    }
  }

  // The screen rows of the current entry's lines that show (none in an empty list).
  int bar_first_row() const { return count() == 0 ? -1 : record().top + 1 + std::max(current_, top_) - top_; }
  int bar_last_row() const {
    if (count() == 0) return -1;
    const int v = record().bottom - record().top - 1;
    return record().top + 1 + std::min(entry_end(current_), top_ + v - 1) - top_;
  }

  void highlight(int attr) {
    if (count() == 0) return;
    const WindowRecord& w = record();
    const int v = w.bottom - w.top - 1;
    for (int i = current_; i <= entry_end(current_); ++i)
      if (i >= top_ && i < top_ + v) set_attr_run(p_, w.top + 1 + i - top_, w.left + 1, w.right - w.left - 1, attr);
  }

  bool move_down() {
    const int next = entry_end(current_) + 1;
    if (count() == 0 || next >= count()) return false;
    current_ = next;
    const int last = entry_end(next);
    const int v = record().bottom - record().top - 1;
    // Scrolls just enough to show the next entry's last line: with 18 rows, top_ 0 and last 18,
    // top_ becomes 1. An entry taller than the window puts top_ past its first line, which is why
    // the bar's rows are clipped.
    if (last > top_ + v - 1) top_ = last - v + 1;
    return true;
  }
  bool move_up() {
    if (current_ == 0) return false;
    current_ = entry_start(current_ - 1);
    top_ = std::min(top_, current_);
    return true;
  }

  void home() {
    top_ = 0;
    current_ = 0;
  }
  void end() {
    const int v = record().bottom - record().top - 1;
    top_ = std::max(0, count() - v);
    current_ = count() > 0 ? entry_start(count() - 1) : 0;
  }

  // The key's action: 0 to stay, or the key that leaves the contents.
  KeyCode act(KeyCode k) {
    const int v = record().bottom - record().top - 1;
    const bool moves = k == KEY_DOWN || k == KEY_UP || k == KEY_PGDN || k == KEY_PGUP || k == KEY_HOME || k == KEY_END;
    if (count() == 0 && (moves || k == KEY_ENTER)) {
      // An empty list has nothing to move to or choose.
      beep(p_);
      return 0;
    }
    switch (k) {
      case KEY_DOWN:
        if (!move_down()) beep(p_);
        draw();
        return 0;
      case KEY_UP:
        if (!move_up()) beep(p_);
        draw();
        return 0;
      case KEY_PGDN:
        if (top_ + 2 * v > count()) {
          end();
        } else {
          top_ = entry_start(top_ + v - 1);
          current_ = top_;
        }
        draw();
        return 0;
      case KEY_PGUP:
        if (top_ < v) {
          home();
        } else {
          // Pages overlap by one line: with 18 rows, top_ 20 becomes 3, then steps forward past
          // continuation lines so that the page starts on an entry.
          top_ -= v - 1;
          while (top_ < count() - 1 && line(top_).kind == 'C') ++top_;
          current_ = top_;
        }
        draw();
        return 0;
      case KEY_HOME:
        home();
        draw();
        return 0;
      case KEY_END:
        end();
        draw();
        return 0;
      case KEY_ENTER:
        return choose();
      case KEY_F1:
        show_help(p_, HelpTopic::contents);
        return 0;
      case KEY_ESCAPE:
        return leave_level(k);
      default:
        // Only level 1 hands these keys back to the caller; deeper levels refuse them with the
        // beep below.
        if (k == KEY_LEFT || k == KEY_RIGHT || is_menu_accelerator(k)) {
          if (level_ == 1) return leave_level(k);
        }
        beep(p_);
        return 0;
    }
  }

  void save_position() {
    ContentsState& c = contents_;
    SavedPosition& s = c.saved[static_cast<std::size_t>(level_)];
    if (s.first_line < 0 || s.first_line + s.offset != current_)
      for (int deeper = level_ + 1; deeper <= MAX_CONTENTS_LEVELS; ++deeper) c.saved[static_cast<std::size_t>(deeper)] = SavedPosition{};
    s = SavedPosition{top_, current_ - top_};
  }

  KeyCode choose() {
    if (count() == 0) {
      beep(p_);
      return 0;
    }
    const EntryLine& entry = line(current_);
    if (entry.number > 0) {
      if (level_ >= DEEPEST_LEVEL) {
        beep(p_);
        return 0;
      }
      save_position();
      const WindowRecord& w = record();
      // The next window opens two rows lower, so this row stays in sight and shows which entry the
      // new level belongs to.
      fill_area(p_, w.top + 1, w.left + 1, w.top + 1, w.right - 1, BLUE_ON_GREY);
      put_string(p_, w.top + 1, w.left + 2, entry.text, BLUE_ON_GREY);
      ++level_;
      // entry refers into entries_, which enter_level refills, so its number is stored before that
      // call.
      contents_.start_record[static_cast<std::size_t>(level_)] = entry.number;
      enter_level();
      return 0;
    }
    save_position();
    if (is_audio_code(entry.code)) {
      if (!d_.disc.cd_audio_unavailable) play_audio_clip(p_, p_.platform.cdrom, d_.disc, entry.code);
      return 0;
    }
    return open_documents();
  }

  // Opens the current entry's document, and the next or previous ones while the viewer asks
  // for them.
  KeyCode open_documents() {
    for (;;) {
      const EntryLine& entry = line(current_);
      // A document from the contents was found by no search: its printout says so.
      const ViewResult result = open_document_view(d_, entry.code, entry.text, 0, nullptr, nullptr, entry.audio);
      if (result == ViewResult::figure_refused) return leave_level(KEY_ESCAPE);
      if (result != ViewResult::next && result != ViewResult::previous) {
        draw();
        return 0;
      }
      const bool moved = result == ViewResult::next ? move_down() : move_up();
      // Next and previous stop at either end of the list, with a beep, and at an entry that is a
      // sub-list or an audio clip, where the highlight then stays.
      if (!moved || !is_document(line(current_))) {
        close_window(p_, WindowId::viewer);
        draw();
        if (!moved) beep(p_);
        return 0;
      }
      save_position();
    }
  }

  static bool is_document(const EntryLine& e) { return e.number == 0 && !is_audio_code(e.code); }

  KeyCode leave_every_level() {
    // window() depends on level_, so the windows close from the deepest up and level_ goes back to
    // 1 only afterwards.
    for (; level_ >= 1; --level_) close_window(p_, window());
    level_ = 1;
    show_status_line(p_, std::string_view(""), GREY_ON_BLACK);
    return KEY_ESCAPE;
  }

  KeyCode leave_level(KeyCode k) {
    close_window(p_, window());
    if (level_ == 1) {
      show_status_line(p_, std::string_view(""), GREY_ON_BLACK);
      return k;
    }
    // entries_ still holds the lines of the level just closed, so the parent's list is built again
    // before its position is restored. Its window stayed open and needs only drawing.
    --level_;
    show_status_hint(p_, level_ == 1 ? 0 : 1);
    build();
    restore_position();
    draw();
    return 0;
  }

  const DocumentParts& d_;
  Screen& p_;
  Catalogue& catalogue_;
  ContentsState& contents_;
  EntryList& entries_;
  SectionKind kind_ = SectionKind::other;
  int level_ = 1;
  int top_ = 0;
  int current_ = 0;
};

}  // namespace

void prepare_contents(Catalogue& c, ContentsState& contents, EntryList& list, int database_choice) {
  const int head = section_head_of(c, database_choice);
  if (head <= 0) return;
  build_level1(c, contents, list, head, c.section_kind(head));
}

KeyCode show_contents(const DocumentParts& d, Catalogue& c, ContentsState& contents, EntryList& list,
                      int database_choice) {
  const int head = section_head_of(c, database_choice);
  if (head <= 0) {
    beep(d.screen);
    return KEY_ESCAPE;
  }
  return ContentsScreen(d, c, contents, list, head).run();
}

bool has_contents(const Catalogue& c, int database_choice) { return section_head_of(c, database_choice) > 0; }

// Only the positions go. The copy of level 1 stays, as build checks it against its section head
// before using it.
void reset_contents_positions(ContentsState& contents) {
  for (SavedPosition& s : contents.saved) s = SavedPosition{};
}

}  // namespace qf
