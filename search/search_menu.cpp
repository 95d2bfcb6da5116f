/*
 * Runs the search screen: up to seven lines of words, joined from the top by operators, with the
 * documents found by each line and the combined count beside it. QueryEntry switches between a
 * word field and an operator field; keys in the word field become a Next, from which run picks the
 * line and field that follow. Text is searched when a key commits it, its documents go into the
 * shared search state, and combine redraws the totals from there. The index must be open before a
 * query starts and stays open over restarts.
 */
#include "search/search_menu.h"

#include <array>
#include <cstdio>
#include <string>
#include <utility>

#include "catalogue/catalogue_state.h"
#include "search/evaluate.h"
#include "search/index_files.h"
#include "search/index_kind_menu.h"
#include "search/run_query.h"
#include "ui/help.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace qf {

namespace {

constexpr int FIRST_ROW = 4;
constexpr int WORD_COLUMN = 23;
constexpr int COUNT_COLUMN = 58;
constexpr int COMBINED_COLUMN = 71;
constexpr int LINE_CHARS = 30;
constexpr int LAST_LINE = MAX_QUERY_LINES - 1;

// Indexed by the value of QueryOperator, AND 0 to OFF 3.
constexpr const char* OPERATOR_LABELS[4] = {" AND ", "  OR ", " NOT ", " OFF "};
constexpr const char* WORD_STATUS = "Type word and Return, F2 restarts, F10 Titles, ESCape to prev menu, F1 Help";
constexpr const char* OPERATOR_STATUS = "Arrow Keys Move, Space bar toggles operator, F2 restarts, F10 Titles, F1 Help";

// What a key in a word field leads to.
enum class Next { stay, leave, line_up, line_down, restart, escape };

// One query, from empty lines to its end. v_ is the line being edited and top_ the highest line
// opened; between moves 0 <= v_ <= top_ <= LAST_LINE holds. What the constructor is given is kept
// by reference and must outlive the object.
class QueryEntry {
 public:
  QueryEntry(Screen& s, SearchState& search, const ExcludedWords& excluded, IndexKind kind,
             const ShowTitles& show_titles)
      : s_(s), search_(search), excluded_(excluded), kind_(kind), show_titles_(show_titles) {}
  QueryResult run();

 private:
  SearchCriteria& criteria() { return search_.criteria; }
  std::string& line() { return criteria().lines[static_cast<std::size_t>(v_)]; }
  int length() { return static_cast<int>(line().size()); }
  int row() const { return FIRST_ROW + v_; }
  std::string& evaluated() { return evaluated_[static_cast<std::size_t>(v_)]; }
  QueryOperator& op(int i) { return criteria().operators[static_cast<std::size_t>(i)]; }

  Next word_field();
  Next commit(KeyCode k);
  Next evaluate(KeyCode k);
  Next off_line_backwards(KeyCode k);
  Next show_titles_from_word_field(KeyCode k);
  void show_titles(int lines);
  void unset_operator();
  void combine();
  void place_cursor() {
    set_cursor(s_, row(), WORD_COLUMN + length());
    set_cursor_visible(s_, 1);
  }

  Screen& s_;
  SearchState& search_;
  const ExcludedWords& excluded_;
  IndexKind kind_;
  const ShowTitles& show_titles_;
  int v_ = 0;
  int top_ = 0;
  // The text with which each line last found documents. It is kept in step with the line's set in
  // work.line_docs, so a line equal to it need not be searched for its set.
  std::array<std::string, MAX_QUERY_LINES> evaluated_{};
  // The operator each line had when the operator field last recombined it; run fills it with NONE,
  // so the first visit to a line with words combines.
  QueryOperators combined_op_{};
  LineResult last_result_;  // not set at the start: taken as no documents found
  // Whether leaving the word field goes on to the next line; false keeps v_, which is how Left
  // reaches the operator of the same line.
  bool advance_ = true;
};

// `lines` is a number of lines counted from the top, not the index of one.
void QueryEntry::show_titles(int lines) {
  set_cursor_visible(s_, 0);
  SearchState& s = search_;
  const int n = collect_highlight_terms(kind_, lines, criteria(), s.work.expansions, s.terms);
  show_titles_(n, &s.terms);
  place_cursor();
}

// A line emptied with Backspace keeps its operator label, but it no longer takes part in the
// combination: the lines around it combine as if it were not in use.
void QueryEntry::combine() {
  QueryOperators ops = criteria().operators;
  for (int i = 1; i < MAX_QUERY_LINES; ++i)
    if (criteria().lines[static_cast<std::size_t>(i)].empty()) ops[static_cast<std::size_t>(i)] = QueryOperator::NONE;
  const CombinedCounts counts = combine_lines(search_.work.line_docs, ops, search_.result_docs);
  for (int i = 0; i < MAX_QUERY_LINES; ++i) {
    const int n = counts[static_cast<std::size_t>(i)];
    char buf[16];
    std::snprintf(buf, sizeof buf, "%4d   ", n);
    // The three texts are seven characters wide, so a new one covers the old: 12 gives two blanks,
    // the number and three blanks.
    put_string(s_, FIRST_ROW + i, COMBINED_COLUMN, n == LINE_NOT_IN_USE ? "       " : n == 0 ? " Zero  " : buf,
               WHITE_ON_BLUE);
  }
}

void QueryEntry::unset_operator() {
  put_string(s_, row(), 16, "     :", WHITE_ON_BLACK);
  op(v_) = QueryOperator::NONE;
  if (top_ == v_) --top_;
  combine();
}

// Left goes back to the operator field, Up to the line above (an empty line loses its
// operator); the caller has checked that a line lies above.
Next QueryEntry::off_line_backwards(KeyCode k) {
  if (k == KEY_LEFT) {
    advance_ = false;
    return Next::leave;
  }
  if (line().empty()) unset_operator();
  return Next::line_up;
}

Next QueryEntry::evaluate(KeyCode k) {
  SearchState& s = search_;
  // The lambda blacks out columns 58 to 77. On success they are covered again by the 13 characters
  // of the count and the 7 that combine writes.
  const LineResult h = evaluate_query_line(s.index, kind_, line(), v_, excluded_, s.work, [this] {
    fill_area(s_, row(), COUNT_COLUMN, row(), 77, BLACK_ON_BLACK);
    put_string(s_, row(), COUNT_COLUMN, " Searching ", FLASHING_WHITE_ON_BLUE);
  });
  last_result_ = h;
  // An index that cannot be read where the line's words lie, or a list of excluded words that
  // cannot be read (the line's words were checked against part of it), gives the box of an
  // index that cannot be opened, with the reason; the search ends with it, as it does then.
  if (!excluded_.fault().empty()) {
    show_no_indexes(s_, excluded_.fault());
    return Next::escape;
  }
  if (h.error == LineError::unreadable) {
    show_no_indexes(s_, index_fault(s.index));
    return Next::escape;
  }
  if (!h.found()) {
    put_string(s_, row(), COUNT_COLUMN, evaluation_message(h), FLASHING_WHITE_ON_RED);
    beep(s_);
    advance_ = false;
    return Next::stay;
  }
  // Recorded on success alone: a failed search leaves the line's earlier set in place, and the
  // text kept here must go on matching that set.
  evaluated() = line();
  char buf[24];
  std::snprintf(buf, sizeof buf, "   %4d      ", h.count);
  put_string(s_, row(), COUNT_COLUMN, buf, WHITE_ON_BLUE);
  combine();
  switch (k) {
    case KEY_DOWN:
    case KEY_RIGHT:
    case KEY_ENTER:
      if (v_ == LAST_LINE) return Next::stay;
      // On the highest line, leaving opens the next one at its operator. Lower down, Down goes
      // straight to the next line's words, while Right and Enter stop at its operator.
      if (top_ == v_) return Next::leave;
      return k == KEY_DOWN ? Next::line_down : Next::leave;
    case KEY_LEFT:
      if (v_ > 0) return off_line_backwards(k);
      break;
    case KEY_UP:
      if (v_ > 0) return off_line_backwards(k);
      break;
    case KEY_F10:
      show_titles(top_ + 1);
      advance_ = true;
      return Next::leave;
    default: break;
  }
  beep(s_);
  return Next::stay;
}

Next QueryEntry::commit(KeyCode k) {
  advance_ = true;
  if (search_key_too_short(line())) {
    put_string(s_, row(), COUNT_COLUMN, SEARCH_KEY_TOO_SHORT, FLASHING_WHITE_ON_RED);
    beep(s_);
    advance_ = false;
    return Next::stay;
  }
  // No line follows the last one, so when its text is already searched these keys have nowhere to
  // go.
  if (v_ == LAST_LINE && (k == KEY_RIGHT || k == KEY_ENTER || k == KEY_DOWN) && line() == evaluated()) {
    beep(s_);
    return Next::stay;
  }
  // A line emptied after a failed search is as good as one never typed: the user may move on
  // from it and list the titles of the lines above. Only line 0 has nothing above it.
  const bool emptied = line().empty() && v_ > 0;
  if ((line() != evaluated() && !line().empty()) || (!last_result_.found() && !emptied)) return evaluate(k);
  switch (k) {
    case KEY_DOWN:
      if (length() > 2) return top_ == v_ ? Next::leave : Next::line_down;
      break;
    case KEY_LEFT:
      if (v_ > 0) return off_line_backwards(k);
      break;
    case KEY_RIGHT:
      if (length() > 2 && v_ < LAST_LINE) return Next::leave;
      break;
    case KEY_UP:
      if (v_ > 0) return off_line_backwards(k);
      break;
    case KEY_F10:
    case KEY_ENTER:
      if (length() > 2 || v_ > 0) {
        // On a line already searched, Enter shows the titles and then moves on, while F10 returns
        // to the same field; on an empty line both return to it.
        show_titles(top_ + 1);
        if (line().empty()) return Next::stay;
        return k == KEY_ENTER ? Next::leave : Next::stay;
      }
      break;
    default: break;
  }
  beep(s_);
  return Next::stay;
}

// Edits the line until a key leads off it. A stay from commit is absorbed by the loop, so run
// never receives one.
Next QueryEntry::word_field() {
  advance_ = true;
  for (;;) {
    place_cursor();
    show_status_line(s_, std::string_view(WORD_STATUS), WHITE_ON_RED);
    const KeyCode k = read_key(s_);
    switch (k) {
      case KEY_F2: return Next::restart;
      case KEY_ESCAPE: return Next::escape;
      case KEY_F1: show_help(s_, HelpTopic::query); continue;
      case KEY_BACKSPACE:
        if (line().empty()) continue;
        line().pop_back();
        if (line().empty()) {
          search_.work.line_docs[static_cast<std::size_t>(v_)].clear();
          combine();
          put_string(s_, row(), COUNT_COLUMN, std::string(21, ' '), WHITE_ON_BLUE);
          // Forgotten so that the same word typed again is searched, its set being empty now.
          evaluated().clear();
        }
        // length() has already dropped by one, so this is the cell of the character removed.
        put_char(s_, row(), WORD_COLUMN + length(), '_', WHITE_ON_BLUE);
        continue;
      case KEY_ENTER: case KEY_F10: case KEY_UP: case KEY_DOWN: case KEY_LEFT: case KEY_RIGHT: {
        const Next n = commit(k);
        if (n != Next::stay) return n;
        continue;
      }
      default:
        break;
    }
    // Takes codes 32 to 126, up to LINE_CHARS of them, and no leading space.
    if (length() >= LINE_CHARS || k >= 127 || k < 32 || (k == KEY_SPACE && line().empty())) {
      beep(s_);
      continue;
    }
    const char c = static_cast<char>(k);
    // Drawn before it is stored, while length() still gives the new character's place. The screen
    // shows a capital as typed, but the line holds it in lower case.
    put_char(s_, row(), WORD_COLUMN + length(), static_cast<std::uint8_t>(c), WHITE_ON_BLUE);
    line().push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
}

// F2 ends the query with start_again; Escape, or an index or excluded list that cannot be read,
// ends it with leave.
QueryResult QueryEntry::run() {
  SearchState& s = search_;
  for (auto& l : criteria().lines) l.clear();
  criteria().operators.fill(QueryOperator::NONE);
  op(0) = QueryOperator::OR;
  combined_op_.fill(QueryOperator::NONE);
  s.terms.groups.count = 0;
  // A new query starts from empty sets: nothing of the last one is combined into it.
  for (DocSet& d : s.work.line_docs) d.clear();
  s.result_docs.clear();
  s.work.expansions.clear();

  bool in_word_field = true;
  for (;;) {
    if (in_word_field) {
      const Next n = word_field();
      if (n == Next::restart) return QueryResult::start_again;
      if (n == Next::escape) return QueryResult::leave;
      if (n == Next::line_up) {
        --v_;
        continue;
      }
      if (n == Next::line_down) {
        ++v_;
        continue;
      }
      // The word field was left: on to the operator field.
      if (advance_) {
        // Moving past the highest line opens a new one, so top_ follows v_. On the last line there
        // is just a beep, and its own operator field comes next.
        if (v_ < LAST_LINE) {
          ++v_;
        } else {
          beep(s_);
        }
        if (top_ < v_) top_ = v_;
      }
      set_cursor_visible(s_, 0);
      if (v_ == 0) continue;
      in_word_field = false;
    }
    show_status_line(s_, std::string_view(OPERATOR_STATUS), WHITE_ON_RED);
    if (op(v_) == QueryOperator::NONE) op(v_) = QueryOperator::AND;
    QueryOperator chosen = op(v_);
    const OperatorChoice r = choose_operator(s_, row(), chosen);
    op(v_) = chosen;
    // An empty line's operator plays no part yet; evaluate combines once words are found. With
    // words, turning AND to NOT recombines, but Enter on an operator already combined does not.
    if (!line().empty() && op(v_) != combined_op_[static_cast<std::size_t>(v_)]) {
      combine();
      combined_op_[static_cast<std::size_t>(v_)] = op(v_);
    }
    switch (r) {
      case OperatorChoice::entered: in_word_field = true; break;
      case OperatorChoice::down:
        // Down walks the operators of the opened lines. From the highest it opens another, but not
        // below an empty line or past the last.
        if (top_ > v_) {
          ++v_;
        } else if (!line().empty() && v_ < LAST_LINE) {
          ++v_;
          top_ = v_;
        }
        break;
      case OperatorChoice::up:
        if (line().empty()) unset_operator();
        --v_;
        if (v_ == 0) in_word_field = true;
        break;
      case OperatorChoice::left:
        if (line().empty()) unset_operator();
        --v_;
        in_word_field = true;
        break;
      case OperatorChoice::right: in_word_field = true; break;
      case OperatorChoice::show_titles:
        // The highest line is the new, empty one, unless Up has just closed that and left the
        // field on a line that holds words.
        show_titles(criteria().lines[static_cast<std::size_t>(top_)].empty() ? top_ : top_ + 1);
        // show_titles puts the cursor back in the word field, but the operator field is still in
        // use.
        set_cursor_visible(s_, 0);
        break;
      case OperatorChoice::start_again: draw_query_headings(s_); return QueryResult::start_again;
      case OperatorChoice::escape: return QueryResult::leave;
    }
  }
}

}  // namespace

void show_operator(Screen& s, int row, QueryOperator op, int attr) {
  // NONE is 4 and would index past the four labels.
  if (op == QueryOperator::NONE) return;
  put_string(s, row, 16, OPERATOR_LABELS[static_cast<std::size_t>(op)], attr);
}

// The operator flashes while the field is in use and is redrawn steady on leaving. `op` should not
// be NONE on entry: nothing would be shown, and Space would turn it into OR (5 % 4 = 1).
OperatorChoice choose_operator(Screen& s, int row, QueryOperator& op) {
  // The keys that leave the field, and how.
  static constexpr std::array<std::pair<KeyCode, OperatorChoice>, 8> LEAVING{{
      {KEY_ENTER, OperatorChoice::entered}, {KEY_ESCAPE, OperatorChoice::escape}, {KEY_F2, OperatorChoice::start_again},
      {KEY_F10, OperatorChoice::show_titles}, {KEY_UP, OperatorChoice::up}, {KEY_DOWN, OperatorChoice::down},
      {KEY_LEFT, OperatorChoice::left}, {KEY_RIGHT, OperatorChoice::right}}};
  for (;;) {
    show_operator(s, row, op, FLASHING_WHITE_ON_BLUE);
    const KeyCode k = read_key(s);
    for (const auto& [key, choice] : LEAVING) {
      if (k == key) {
        show_operator(s, row, op, WHITE_ON_BLACK);
        return choice;
      }
    }
    switch (k) {
      case KEY_SPACE:
        op = next_operator(op);
        break;
      case KEY_F1: show_help(s, HelpTopic::search_field); break;
      default: beep(s);
    }
  }
}

void draw_query_headings(Screen& s) {
  // Wipes the words, operators and counts of an earlier query too, which is what empties the
  // screen for a restart.
  fill_area(s, 2, 12, 12, 78, WHITE_ON_BLUE);
  put_string(s, 2, 58, "Documents   Combined", WHITE_ON_BLUE);
  put_string(s, 3, 60, "Found     Matches", WHITE_ON_BLUE);
  put_string(s, 4, 17, "Use ", WHITE_ON_BLUE);
  for (int r = 4; r <= 10; ++r) put_string(s, r, 21, ": ______________________________", WHITE_ON_BLUE);
}

QueryResult enter_query(Screen& s, SearchState& search, const ExcludedWords& excluded, IndexKind kind,
                        const ShowTitles& show_titles) {
  // A fresh object resets the line numbers and evaluated texts; the sets and terms in `search`
  // outlast it, so run empties those itself.
  QueryEntry q(s, search, excluded, kind, show_titles);
  return q.run();
}

void run_search_screen(const SearchParts& parts, IndexKind kind) {
  Screen& p = parts.screen;
  // Opened before the window is made, so a failure leaves no window to close.
  if (open_database_index(p, parts.search.index, parts.catalogue.current.code, kind) != 0) return;
  make_window(p, window_spec(WindowId::query));
  open_window(p, WindowId::query);
  QueryResult r = QueryResult::start_again;
  do {
    draw_query_headings(p);
    r = enter_query(p, parts.search, parts.catalogue.excluded, kind, parts.show_titles);
  } while (r == QueryResult::start_again);
  close_window(p, WindowId::query);
  set_cursor_visible(p, 0);
  close_index(parts.search.index);
}

IndexMenuOutcome run_search_menu(const SearchParts& parts, WindowId menu, int& row) {
  // `parts` is captured by reference, so the callback must not be kept beyond this call.
  return run_index_kind_menu(parts.screen, menu, row, [&parts](IndexKind kind) { run_search_screen(parts, kind); });
}

}  // namespace qf
