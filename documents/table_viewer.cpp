#include "documents/table_viewer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "disc/disc_dialogs.h"
#include "documents/document_header.h"
#include "documents/document_state.h"
#include "documents/text_rows.h"
#include "documents/text_window.h"
#include "output/copy_to_file.h"
#include "output/output_state.h"
#include "output/print.h"
#include "ui/help.h"
#include "ui/keys.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace qf {

namespace {

constexpr int TABLE_SLOTS = 8;
constexpr int NO_LINE = TextRows::NONE;
constexpr int SLIDE_AHEAD = 500;
constexpr int SLIDE_BACK_BELOW = BLOCK_SIZE + 500;

// The selection path with its directory replaced by the document's: "X:\QF\dddd\name".
std::string in_document_directory(std::string_view path, std::string_view document_directory) {
  // With "\QF\GENF\" as the document's directory, "D:\QF\GEN0\GEN00001.tab" becomes
  // "D:\QF\GENF\GEN00001.tab": drive and name are kept. A path without these parts comes back
  // unchanged.
  const std::size_t qf = path.find("QF\\");
  const std::size_t dir_qf = document_directory.find("QF\\");
  if (qf == std::string_view::npos || dir_qf == std::string_view::npos) return std::string(path);
  const std::size_t dir_start = qf + 3;
  const std::size_t dir_end = path.find('\\', dir_start);
  if (dir_end == std::string_view::npos) return std::string(path);
  std::string_view dir = document_directory.substr(dir_qf + 3, 4);
  dir = dir.substr(0, dir.find('\\'));
  std::string out(path.substr(0, dir_start));
  out += dir;
  out += path.substr(dir_end);
  return out;
}

bool is_table_name(std::string_view path) {
  const std::size_t slash = path.find_last_of('\\');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return document_kind(name) == DocumentKind::table;
}

void draw_title(Screen& s, const TableTitle& title) {
  fill_area(s, 0, 0, 3, 79, BLUE_ON_GREY);
  for (std::size_t k = 0; k < title.lines.size(); ++k) {
    const std::string& line = title.lines[k];
    const int column = title.centred ? (TEXT_COLUMNS - static_cast<int>(line.size())) / 2 : 0;
    put_string(s, static_cast<int>(k), column, line, BLUE_ON_GREY);
  }
}

class TableView {
 public:
  TableView(const PrintRun& run, DocumentStore& store, const DocumentOrigin& origin, std::string_view path,
            DocumentFile& f, const std::vector<std::string>& title_lines, std::int32_t body)
      : s_(run.screen),
        run_(run),
        store_(store),
        origin_(origin),
        path_(path),
        file_(f),
        title_lines_(title_lines),
        top_row_(static_cast<int>(title_lines.size())),
        window_(TABLE_SLOTS, f.length(), [this](long block, int count, char* out) { return read_blocks(block, count, out); }),
        body_(std::max<std::int32_t>(0, body)),
        rows_(window_, 24 - top_row_, body_, SLIDE_AHEAD, SLIDE_BACK_BELOW) {}

  void run() {
    window_.load(1);
    rows_.layout_body();
    for (;;) {
      widen();
      draw();
      const KeyCode k = read_scroll_key(s_);
      if (!act(k)) return;
      widen();
      shift_ = std::clamp(shift_, 0, std::max(0, widest_ - TEXT_COLUMNS));
      rows_.keep_window();
    }
  }

 private:
  long read_blocks(long block, int count, char* out) {
    return file_.read_span(std::int64_t{block} * BLOCK_SIZE, out, static_cast<long>(count) * BLOCK_SIZE);
  }

  int count() const { return rows_.count(); }
  // Whether a line follows the bottom row.
  bool more_below() { return rows_.bottom() != NO_LINE && rows_.next_of(count() - 1) != NO_LINE; }
  bool at_body_top() const { return rows_.at_body_top(); }

  // The widest line laid out so far: every line laid out passes through the rows.
  void widen() {
    // widest_ only grows, so the sideways range does not shrink when a wide line scrolls out of
    // view.
    for (const int at : rows_.rows())
      if (at != NO_LINE) widest_ = std::max(widest_, window_.line_length(at));
  }

  void scroll_up() {
    // The window is adjusted after each single row, since a page key calls this many times before
    // run does so itself.
    rows_.scroll_up();
    rows_.keep_window();
  }
  void scroll_down() {
    rows_.scroll_down();
    rows_.keep_window();
  }

  bool act(KeyCode k) {
    const int page = count() - 2;
    switch (k) {
      case KEY_RIGHT: ++shift_; break;
      case KEY_LEFT: --shift_; break;
      case KEY_TAB: shift_ += 10; break;
      case KEY_SHIFT_TAB: shift_ -= 10; break;
      case KEY_DOWN:
        if (!more_below()) beep(s_);
        else scroll_up();
        break;
      case KEY_UP:
        if (at_body_top()) beep(s_);
        else scroll_down();
        break;
      case KEY_PGDN:
        if (!more_below()) beep(s_);
        for (int i = 0; i < page && more_below(); ++i) scroll_up();
        break;
      case KEY_PGUP:
        if (at_body_top()) beep(s_);
        for (int i = 0; i < page && !at_body_top(); ++i) scroll_down();
        break;
      case KEY_HOME:
        if (at_body_top()) {
          beep(s_);
        } else {
          window_.load(1);
          rows_.layout_body();
        }
        break;
      case KEY_END:
        if (!more_below()) beep(s_);
        else rows_.show_end(count() - 1);
        break;
      case KEY_F7:
        print_table(run_, store_, {path_, PathPlace::own_file, title_lines_, widest_, body_ - 1}, origin_);
        break;
      case KEY_F8:
        copy_to_file(s_, store_, path_, origin_, PathPlace::own_file);
        break;
      case KEY_F1:
        show_help(s_, HelpTopic::table_viewer);
        break;
      case KEY_ESCAPE:
        return false;
      default:
        beep(s_);
    }
    return true;
  }

  void draw() {
    for (int r = 0; r < count(); ++r) {
      std::string text;
      const int at = rows_.at(r);
      if (at != NO_LINE) {
        const std::string_view line(window_.line(at), static_cast<std::size_t>(window_.line_length(at)));
        // A line that ends at or before shift_ leaves the row blank. With shift_ 10, a
        // 30-character line shows its last 20, and the padding below overwrites what stood there.
        if (static_cast<std::size_t>(shift_) < line.size()) text.assign(line.substr(static_cast<std::size_t>(shift_), TEXT_COLUMNS));
      }
      text.resize(TEXT_COLUMNS, ' ');
      put_string(s_, top_row_ + r, 0, text, WHITE_ON_BLUE);
    }
  }

  Screen& s_;
  const PrintRun& run_;
  DocumentStore& store_;
  const DocumentOrigin& origin_;
  std::string_view path_;
  DocumentFile& file_;
  const std::vector<std::string>& title_lines_;
  // Members are initialised in the order they are declared: rows_ takes window_, top_row_ and
  // body_, so it has to come after them. The window's callback captures `this`, so a view must not
  // be copied or moved.
  int top_row_;
  TextWindow window_;
  int body_;
  TextRows rows_;
  int widest_ = 0;
  int shift_ = 0;
};

}  // namespace

TableTitle lay_out_table_title(const std::string& title) {
  TableTitle t;
  const bool long_title = title.size() > static_cast<std::size_t>(TEXT_COLUMNS);
  std::size_t start = 0;
  while (static_cast<int>(t.lines.size()) < TABLE_TITLE_LINES && title.size() - start > 79 && long_title) {
    // Breaks at the last space no later than start + TEXT_COLUMNS and drops that space. When there
    // is none, or it lies before this line's start, the title is cut at full width and no
    // character is dropped.
    std::size_t cut = title.rfind(' ', start + TEXT_COLUMNS);
    std::size_t resume = cut + 1;
    if (cut == std::string::npos || cut < start) {
      cut = start + TEXT_COLUMNS;
      resume = cut;
    }
    t.lines.push_back(title.substr(start, std::min<std::size_t>(cut - start, TEXT_COLUMNS)));
    start = resume;
  }
  // The rest goes on one more line if the limit allows; what does not fit there is dropped.
  if (static_cast<int>(t.lines.size()) < TABLE_TITLE_LINES)
    t.lines.push_back(title.substr(std::min(start, title.size()), TEXT_COLUMNS));
  t.centred = !long_title;
  return t;
}

void show_table(const DocumentParts& d, std::string_view selection_path, std::string_view document_directory,
                const DocumentOrigin& origin) {
  Screen& p = d.screen;
  DocumentStore& store = d.documents.store;
  std::string path(selection_path);
  DocumentFile f = store.open_file(path, ReadMode::binary);
  if (!f) {
    path = in_document_directory(selection_path, document_directory);
    f = store.open_file(path, ReadMode::binary);
  }
  if (!f) {
    show_cannot_open_file(p, path);
    return;
  }
  const DocumentHeader header = read_document_header(f);

  const TableTitle title = lay_out_table_title(header.title);
  draw_title(p, title);
  const int k = static_cast<int>(title.lines.size());
  fill_area(p, k, 0, 24, 79, WHITE_ON_BLUE);
  show_status_line(p,
                   is_table_name(path) ? std::string_view("Arrow Keys, Tab, Shift Tab, move thru table, F7 Print, F8 Copy, ESCape to text")
                                       : std::string_view("F7 Print, F8 Copy, ESCape Exits, F1 Help"),
                   WHITE_ON_RED);
  const PrintRun run{p, d.printer, d.output};
  TableView(run, store, origin, path, f, title.lines, header.body_position).run();
  f.close();
}

}  // namespace qf
