/*
 * Shows one document on the full screen and turns keys into moves, hit searches or a result for
 * the caller. open_document_view chooses by kind: pictures go to show_figure, tables to
 * show_table, other documents to a Viewer on an open file. There the file's blocks pass through
 * TextWindow, rows_ holds the window offset of each screen row, and draw() paints from those
 * offsets. A scrolled row is drawn before keep_window() lets the window follow; longer moves call
 * it after each row, so that the offsets stay within the window.
 */
#include "documents/viewer.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "disc/disc_dialogs.h"
#include "documents/document_state.h"
#include "documents/highlight.h"
#include "documents/hit_scan.h"
#include "documents/selections.h"
#include "documents/table_viewer.h"
#include "documents/text_rows.h"
#include "documents/text_window.h"
#include "figures/figure_display.h"
#include "output/copy_to_file.h"
#include "output/print.h"
#include "ui/help.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace qf {

namespace {

constexpr int VIEWER_SLOTS = 11;
// hits_at also compares the result of window_.next_line with this, which is -1 past the end, so
// both must use the same value.
constexpr int PAST_END = TextRows::NONE;
constexpr int PAGE_STEP = VIEW_ROWS - 2;
static_assert(VIEW_ROWS <= TEXT_WINDOW_MAX_ROWS, "a screen of rows fits the text window");
constexpr int SLIDE_MARGIN = 2500;
constexpr std::string_view END_OF_TEXT = "<< END OF TEXT >>";

enum class Direction { none, forward, backward };

// What a key in the viewer gives: a result for its caller, or none while the viewer goes on.
using Step = std::optional<ViewResult>;
constexpr Step GO_ON = std::nullopt;

std::string_view status_text(int term_count, bool has_selections) {
  if (term_count >= 1)
    return has_selections ? "F3 Next, F7 Print, F8 Copy, F9 Figures, F10 Search (shift=rev), ESC Back, F1-?"
                          : "F3 Next, F7 Print, F8 Copy, F10 Search (shift=rev), ESCape Exits, F1 Help";
  return has_selections ? "F3 Next, F7 Print, F8 Copy, F9 Figures, ESCape to Exit, F1 Help"
                        : "F3 Next, F7 Print, F8 Copy, ESCape to Exit, F1 Help";
}

// The entry's title centred on row 0.
void draw_title(Screen& p, std::string_view entry_title) {
  fill_area(p, 0, 0, 0, TEXT_COLUMNS - 1, WHITE_ON_BLUE);
  std::string title(1, ' ');
  title.append(entry_title.substr(0, TEXT_COLUMNS - 2));
  title.push_back(' ');
  // The blank in front shifts the text by one: a title of 20 characters puts the string at (78 -
  // 20) / 2 = 29 and its first letter at column 30. A title too long for the row gives a negative
  // result, which becomes 0.
  put_string(p, 0, std::max(0, (78 - static_cast<int>(entry_title.size())) / 2), title, BLUE_ON_GREY);
}

class Viewer {
 public:
  // Keeps references to the parts, origin, file and header and a view of the path, so all of them
  // must outlive the viewer. The window's reader captures `this`, so a copied or moved Viewer
  // would go on reading through the old object.
  Viewer(const DocumentParts& d, std::string_view path, const DocumentOrigin& origin, DocumentFile& f,
         int term_count, const TermList* terms, const DocumentHeader& header)
      : parts_(d),
        p_(d.screen),
        path_(path),
        origin_(origin),
        file_(f),
        term_count_(term_count),
        keypad_(terms == nullptr ? KeypadDigits::move_bar : KeypadDigits::stay_digits),
        header_(header),
        highlighter_(term_count, terms),
        window_(VIEWER_SLOTS, f.length(),
                [this](long block, int count, char* out) { return read_blocks(block, count, out); }),
        body_(std::max<std::int32_t>(0, header.body_position)),
        rows_(window_, VIEW_ROWS, body_, SLIDE_MARGIN, BLOCK_SIZE + SLIDE_MARGIN) {}

  // Expects the title and status line to be drawn already, as it paints only the text rows. Keys
  // that move by one row leave the window where it was, and keep_window() brings it along before
  // the next key.
  ViewResult run() {
    window_.load(1);
    layout(body_);
    draw();
    for (;;) {
      const KeyCode k = read_scroll_key(p_);
      if (const Step result = act(k)) return *result;
      keep_window();
    }
  }

 private:
  long read_blocks(long block, int count, char* out) {
    // Widening before the multiplication keeps offsets beyond 2 GB from overflowing where long has
    // 32 bits.
    return file_.read_span(std::int64_t{block} * BLOCK_SIZE, out, static_cast<long>(count) * BLOCK_SIZE);
  }

  // The key's action: a result to return, or none to go on.
  Step act(KeyCode k) {
    switch (k) {
      case KEY_DOWN:
        if (bottom_past_end()) return fail();
        scroll_up();
        draw();
        return GO_ON;
      case KEY_UP:
        if (at_body_top()) return fail();
        scroll_down();
        draw();
        return GO_ON;
      case KEY_PGDN:
        if (bottom_past_end()) return fail();
        // Each step moves the window too, since 21 long lines can reach beyond what it holds; the
        // end of the text stops the move early.
        for (int i = 0; i < PAGE_STEP && !bottom_past_end(); ++i) step_up();
        draw();
        return GO_ON;
      case KEY_PGUP:
        if (at_body_top()) return fail();
        for (int i = 0; i < PAGE_STEP && !at_body_top(); ++i) step_down();
        draw();
        return GO_ON;
      case KEY_HOME:
        if (at_body_top()) return fail();
        // body_ is a file offset and equals a window offset only while the run starts at block 1,
        // so the window goes back first.
        window_.load(1);
        layout(body_);
        draw();
        return GO_ON;
      case KEY_END:
        if (bottom_past_end()) return fail();
        show_last_page();
        draw();
        return GO_ON;
      case KEY_F3: return ViewResult::next;
      case KEY_SHIFT_F3: return ViewResult::previous;
      case KEY_ESCAPE: return ViewResult::closed;
      case KEY_F1:
        show_help(p_, HelpTopic::viewer);
        redraw_all();
        return GO_ON;
      case KEY_F7:
        print_document({p_, parts_.printer, parts_.output}, parts_.documents.store, path_, origin_);
        redraw_all();
        return GO_ON;
      case KEY_F8:
        copy_to_file(p_, parts_.documents.store, path_, origin_);
        redraw_all();
        return GO_ON;
      case KEY_F9:
        show_selections(parts_, header_, document_directory(name_of_path(path_)), origin_, keypad_);
        redraw_all();
        return GO_ON;
      case KEY_F10:
      case KEY_RIGHT:
        return search_forward();
      case KEY_SHIFT_F10:
      case KEY_LEFT:
        return search_backward();
      default:
        return fail();
    }
  }

  Step fail() {
    beep(p_);
    return GO_ON;
  }

  bool bottom_past_end() const { return rows_.bottom() == PAST_END; }
  bool at_body_top() const { return rows_.at_body_top(); }
  void layout(int start) { rows_.layout(start); }
  void scroll_up() { rows_.scroll_up(); }
  void scroll_down() { rows_.scroll_down(); }
  void show_last_page() { rows_.show_end(VIEW_ROWS - 2); }
  void keep_window() { rows_.keep_window(); }
  // One line of a longer move, keeping the window around the rows as it goes.
  void step_up() {
    scroll_up();
    keep_window();
  }
  void step_down() {
    scroll_down();
    keep_window();
  }

  // The view points into the window's own bytes and must be used up before the window moves or
  // grows.
  std::string_view row_line(int offset) const {
    return {window_.line(offset), static_cast<std::size_t>(window_.line_length(offset))};
  }

  // The row's text lower-cased, in `out`.
  std::string_view lowered_row(int offset, std::array<char, TEXT_COLUMNS>& out) const {
    const std::string_view row = window_.line_prefix(offset, TEXT_COLUMNS);
    for (std::size_t i = 0; i < row.size(); ++i) {
      const char c = row[i];
      // One byte gives one byte, so positions found in the lowered text are screen columns too.
      out[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return {out.data(), row.size()};
  }

  RowHits hits_at(int offset) const {
    std::array<char, TEXT_COLUMNS> lowered;
    const std::string_view row = lowered_row(offset, lowered);
    return highlighter_.row_hits(row, [this, offset] {
      const int next = window_.next_line(offset);
      return next == PAST_END ? std::string_view() : row_line(next);
    });
  }

  void draw() {
    // Characters at the start of the next row that finish a hit begun on the row above.
    int pending = 0;
    for (int r = 0; r < VIEW_ROWS; ++r) {
      const int screen_row = r + 1;
      const int at = rows_.at(r);
      if (at == PAST_END) {
        fill_area(p_, screen_row, 0, VIEW_ROWS, TEXT_COLUMNS - 1, WHITE_ON_BLUE);
        put_string(p_, screen_row, 30, END_OF_TEXT, WHITE_ON_BLUE);
        return;
      }
      std::string text(window_.line_prefix(at, TEXT_COLUMNS));
      const int shown = static_cast<int>(text.size());
      text.resize(TEXT_COLUMNS, ' ');
      put_string(p_, screen_row, 0, text, WHITE_ON_BLUE);
      // The mark has to follow put_string, which sets the colour of the whole row; `shown` keeps
      // it off the padding.
      if (pending > 0) set_attr_run(p_, screen_row, 0, std::min(pending, shown), WHITE_ON_RED);
      pending = 0;
      if (!highlighter_.active()) continue;
      const RowHits hits = hits_at(at);
      for (const WordMatch& m : hits.marks) {
        // A hit crossing the right edge is cut there: at column 76 with length 10, four characters
        // are marked.
        const int len = std::min(m.length, TEXT_COLUMNS - m.position);
        if (len > 0) set_attr_run(p_, screen_row, m.position, len, WHITE_ON_RED);
      }
      pending = hits.next_row;
    }
  }

  void redraw_all() {
    draw_title(p_, origin_.title);
    show_status_line(p_, status_text(term_count_, header_.selection_count() > 0), WHITE_ON_RED);
    draw();
  }

  // A row holds a hit only when one of the words a hit begins with starts on it.
  bool may_begin_hit(int offset) {
    // Slot 0 is fixed on block 0, so offsets below 2048 are file offsets already. Others move by
    // the run's start: with first at 5, offset 3000 is file offset 3000 + 4 x 2048 = 11192. File
    // offsets keep their meaning for hit_scan_ when the window slides.
    auto file_offset = [this](int at) { return at < BLOCK_SIZE ? long{at} : at + long{window_.first() - 1} * BLOCK_SIZE; };
    const long row = file_offset(offset);
    auto text = [this, &file_offset] {
      // The scan needs unbroken text. Once the run starts beyond block 1, slot 0 no longer joins
      // it and is left out.
      const int lowest = window_.lowest(0);
      return ScanText{{window_.line(lowest), static_cast<std::size_t>(std::max(0, window_.valid() - lowest))},
                      file_offset(lowest)};
    };
    return hit_scan_.may_begin(row, row + std::min(window_.line_length(offset), TEXT_COLUMNS), text,
                               [this](std::string_view t) { return highlighter_.first_possible_hit(t); });
  }

  bool row_has_hit(int offset) {
    // The tests run from cheap to costly, and PAST_END must be ruled out before its value is used
    // as an offset.
    if (!highlighter_.active() || offset == PAST_END || !may_begin_hit(offset)) return false;
    std::array<char, TEXT_COLUMNS> lowered;
    return highlighter_.may_hit(lowered_row(offset, lowered)) && hits_at(offset).any();
  }

  // At the first or last hit: the first press beeps and arms the direction, the second asks for
  // the next or previous document.
  Step boundary(Direction d) {
    if (term_count_ <= 0) return fail();
    // armed_ is changed only in this method, so scrolling in between keeps it; reaching the other
    // end replaces it.
    if (armed_ == d) return d == Direction::forward ? ViewResult::next : ViewResult::previous;
    armed_ = d;
    return fail();
  }

  // Tests only rows newly brought to the bottom, so a further press goes on from the hit found
  // last instead of finding it again. The screen is painted once, when the search stops.
  Step search_forward() {
    if (term_count_ <= 0 || bottom_past_end()) return boundary(Direction::forward);
    for (;;) {
      step_up();
      if (bottom_past_end()) {
        draw();
        return boundary(Direction::forward);
      }
      if (row_has_hit(rows_.bottom())) {
        draw();
        return GO_ON;
      }
    }
  }

  Step search_backward() {
    if (term_count_ <= 0 || at_body_top()) return boundary(Direction::backward);
    for (;;) {
      step_down();
      // The hit is tested before the end here, unlike in search_forward: the first row of the body
      // is a real row and may hold a hit, while a bottom of PAST_END is no row at all.
      if (row_has_hit(rows_.top())) {
        draw();
        return GO_ON;
      }
      if (at_body_top()) {
        draw();
        return boundary(Direction::backward);
      }
    }
  }

  const DocumentParts& parts_;
  Screen& p_;
  std::string_view path_;
  const DocumentOrigin& origin_;
  DocumentFile& file_;
  int term_count_;
  // Only the contents open a document without handing on terms; a title list (a search or an
  // index choice) hands them on, and after a search keypad digits stay digits.
  KeypadDigits keypad_;
  const DocumentHeader& header_;
  Highlighter highlighter_;
  // Members are initialised in this order, and rows_ is built from window_ and body_, so it has to
  // stay after both.
  TextWindow window_;
  int body_;
  TextRows rows_;
  Direction armed_ = Direction::none;
  HitScan hit_scan_;
};

void ensure_viewer_window(Screen& p) {
  if (!p.ui.window(WindowId::viewer).created) make_window(p, window_spec(WindowId::viewer));
}

// Runs the viewer's key loop on an open document and closes it.
ViewResult view_text(const DocumentParts& d, std::string_view path, const DocumentOrigin& origin, DocumentFile& f,
              int term_count, const TermList* terms, const DocumentHeader& header) {
  // The temporary Viewer is gone at the end of this statement, so nothing reads through `f` once
  // it is closed.
  const ViewResult result = Viewer(d, path, origin, f, term_count, terms, header).run();
  f.close();
  return result;
}

// The figure screen's way out as the viewer's: F3 and Shift-F3 go on to the next and the
// previous document.
ViewResult figure_result(FigureResult shown) {
  switch (shown) {
    case FigureResult::next: return ViewResult::next;
    case FigureResult::previous: return ViewResult::previous;
    case FigureResult::refused: return ViewResult::figure_refused;
    case FigureResult::closed: break;
  }
  return ViewResult::closed;
}

}  // namespace

ViewResult open_document_view(const DocumentParts& d, std::string_view document_name, std::string_view entry_title,
                       int term_count, const TermList* terms, const SearchCriteria* search, std::string_view audio) {
  Screen& p = d.screen;
  ensure_viewer_window(p);
  open_window(p, WindowId::viewer);
  // The entry's line may change while the document is shown; the title is kept as it was.
  const std::string title(entry_title);
  const DocumentOrigin origin{d.database_title, title, search};
  // Viewer keeps only a view of this string, so it must live here until view_text returns.
  const std::string path = document_path(document_name);
  const std::string directory = document_directory(document_name);
  // A table leaves this value as it is, so coming back from the table viewer closes the window.
  ViewResult result = ViewResult::closed;
  const DocumentKind kind = document_kind(document_name);
  if (is_picture_kind(kind)) {
    result = figure_result(show_figure(d, path, audio, directory));
  } else if (kind == DocumentKind::table) {
    // A table may be wider than the screen: the table viewer scrolls sideways to its last column.
    show_table(d, d.documents.store.selection_path(document_name), directory, origin);
  } else {
    draw_title(p, title);
    DocumentFile f = d.documents.store.open(document_name);
    if (!f) {
      show_cannot_open_file(p, path);
      close_window(p, WindowId::viewer);
      return ViewResult::closed;
    }
    const DocumentHeader header = read_document_header(f);
    show_status_line(p, status_text(term_count, header.selection_count() > 0), WHITE_ON_RED);
    result = view_text(d, path, origin, f, term_count, terms, header);
  }
  // With next or previous the window stays open for the document that follows.
  if (result != ViewResult::next && result != ViewResult::previous) close_window(p, WindowId::viewer);
  set_cursor_visible(p, 0);
  return result;
}

}  // namespace qf
