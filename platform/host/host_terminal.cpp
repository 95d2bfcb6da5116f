#include "platform/host/host_terminal.h"

#include <clocale>
#include <csignal>
#include <cstdio>
#include <string>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>

#include "platform/cp437.h"
#include "platform/key_names.h"
#include "platform/platform.h"

namespace qf::platform {

namespace {

// Set by the signal handler; the only state the host keeps outside an object, because a
// signal handler can reach nothing else.
volatile std::sig_atomic_t g_signal_seen = 0;

extern "C" void on_signal(int sig) { g_signal_seen = sig; }

void install_signal_handlers() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(sig, on_signal);
}

// PC colour numbers (blue = 1, red = 4) to terminal colour numbers (red = 1, blue = 4).
int pc_to_curses(int c) { return (c & 8) | ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2); }

int pair_for(int attr) { return 1 + (attr & 0x0F) + ((attr >> 4) & 7) * 16; }

// The scan code of Alt with a letter a-z, from the key-name table.
std::uint8_t scan_for_letter(char c) {
  const std::string name = std::string("Alt-") + static_cast<char>(c - 'a' + 'A');
  return key_by_name(name).value_or(BiosKey{}).scan;
}

}  // namespace

HostTerminal::~HostTerminal() { stop(); }

void HostTerminal::start() {
  if (started_) return;
  std::setlocale(LC_ALL, "");
  install_signal_handlers();
  initscr();
  raw();
  noecho();
  keypad(stdscr, TRUE);
  set_escdelay(25);
  nonl();
  if (has_colors()) {
    start_color();
    colours_ = COLORS >= 16 ? 16 : 8;
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 16; ++fg) {
        const int cfg = colours_ == 16 ? pc_to_curses(fg) : pc_to_curses(fg & 7);
        init_pair(static_cast<short>(1 + fg + bg * 16), static_cast<short>(cfg), static_cast<short>(pc_to_curses(bg)));
      }
  }
  started_ = true;
  shown_valid_ = false;
  draw();
}

void HostTerminal::stop() {
  if (!started_) return;
  endwin();
  started_ = false;
  // Leave the last screen in the terminal, as the text display kept it.
  std::string out;
  int last = TEXT_ROWS - 1;
  auto row_text = [&](int r) {
    std::string line;
    for (int c = 0; c < TEXT_COLUMNS; ++c) line += cp437_to_utf8(video_.char_at(r, c));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  };
  while (last > 0 && row_text(last).empty()) --last;
  for (int r = 0; r <= last; ++r) out += row_text(r) + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

bool HostTerminal::too_small() const { return LINES < TEXT_ROWS || COLS < TEXT_COLUMNS; }

void HostTerminal::draw() {
  if (!started_) return;
  if (too_small()) {
    erase();
    const std::string msg = "Quillfinder needs a terminal of at least 80 x 25 (this one is " + std::to_string(COLS) +
                            " x " + std::to_string(LINES) + "). Please enlarge it.";
    mvaddnstr(0, 0, msg.c_str(), COLS);
    curs_set(0);
    refresh();
    shown_valid_ = false;
    return;
  }
  const TextMemory& mem = video_.text_memory();
  bool changed = false;
  for (int r = 0; r < TEXT_ROWS; ++r)
    for (int c = 0; c < TEXT_COLUMNS; ++c) {
      const std::size_t at = static_cast<std::size_t>((r * TEXT_COLUMNS + c) * 2);
      if (shown_valid_ && mem[at] == shown_[at] && mem[at + 1] == shown_[at + 1]) continue;
      const int attr = mem[at + 1];
      std::string_view glyph = cp437_to_utf8(mem[at]);
      wchar_t wide[2] = {0, 0};
      std::mbstate_t st{};
      std::mbrtowc(&wide[0], glyph.data(), glyph.size(), &st);
      attr_t a = A_NORMAL;
      if (colours_ == 8 && (attr & 0x08)) a |= A_BOLD;
      if (attr & 0x80) a |= A_BLINK;
      cchar_t cc;
      setcchar(&cc, wide, a, static_cast<short>(has_colors() ? pair_for(attr) : 0), nullptr);
      mvadd_wch(r, c, &cc);
      changed = true;
    }
  shown_ = mem;
  shown_valid_ = true;
  const CursorShape shape = video_.cursor_shape();
  const int mode = shape.hidden() ? 0 : shape.start == 0 ? 2 : 1;
  if (changed || mode != shown_cursor_mode_ || video_.cursor_row() != shown_cursor_row_ ||
      video_.cursor_column() != shown_cursor_col_) {
    curs_set(mode);
    move(video_.cursor_row(), video_.cursor_column());
    refresh();
    shown_cursor_mode_ = mode;
    shown_cursor_row_ = video_.cursor_row();
    shown_cursor_col_ = video_.cursor_column();
  }
}

void HostTerminal::flush_and_check() {
  if (g_signal_seen && (break_enabled_ || g_signal_seen != SIGINT)) {
    g_signal_seen = 0;
    throw RunEnded(RunEnded::Why::interrupted);
  }
  if (g_signal_seen == SIGINT) g_signal_seen = 0;
  draw();
}

void HostTerminal::bell() {
  if (started_) beep();
}

// Reads one key within the timeout (negative: wait); false when none came.
bool HostTerminal::read_one(BiosKey& key, int timeout_ms) {
  if (have_pending_) {
    key = pending_;
    have_pending_ = false;
    return true;
  }
  start();
  flush_and_check();
  timeout(timeout_ms);
  wint_t ch = 0;
  const int kind = get_wch(&ch);
  if (kind == ERR) return false;
  if (kind == KEY_CODE_YES) {
    if (ch == KEY_RESIZE) {
      shown_valid_ = false;
      clear();
      draw();
      return false;
    }
    if (too_small()) return false;
    if (ch >= KEY_F(1) && ch <= KEY_F(10)) key = {0, static_cast<std::uint8_t>(named_key("F1").scan + (ch - KEY_F(1)))};
    else if (ch >= KEY_F(13) && ch <= KEY_F(22)) key = {0, static_cast<std::uint8_t>(named_key("Shift-F1").scan + (ch - KEY_F(13)))};
    else switch (ch) {
      case KEY_UP: key = named_key("Up"); break;
      case KEY_DOWN: key = named_key("Down"); break;
      case KEY_LEFT: key = named_key("Left"); break;
      case KEY_RIGHT: key = named_key("Right"); break;
      case KEY_HOME: case KEY_A1: key = named_key("Home"); break;
      case KEY_END: case KEY_C1: key = named_key("End"); break;
      case KEY_PPAGE: case KEY_A3: key = named_key("PgUp"); break;
      case KEY_NPAGE: case KEY_C3: key = named_key("PgDn"); break;
      case KEY_IC: key = named_key("Insert"); break;
      case KEY_DC: key = named_key("Delete"); break;
      case KEY_BTAB: key = named_key("Shift-Tab"); break;
      case KEY_BACKSPACE: key = named_key("Backspace"); break;
      case KEY_ENTER: key = named_key("Enter"); break;
      default: return false;
    }
    return true;
  }
  if (too_small()) return false;
  switch (ch) {
    case 3:
      if (break_enabled_) throw RunEnded(RunEnded::Why::interrupted);
      return false;
    case '\r': case '\n': key = named_key("Enter"); return true;
    case 127: case 8: key = named_key("Backspace"); return true;
    case '\t': key = named_key("Tab"); return true;
    case 27: {
      // Escape alone, or Alt with a letter.
      timeout(30);
      wint_t next = 0;
      const int k2 = get_wch(&next);
      if (k2 == OK && next < 128 && std::isalpha(static_cast<int>(next))) {
        key = {0, scan_for_letter(static_cast<char>(std::tolower(static_cast<int>(next))))};
        return true;
      }
      if (k2 == OK) unget_wch(static_cast<wchar_t>(next));
      else if (k2 == KEY_CODE_YES) ungetch(static_cast<int>(next));
      key = named_key("Esc");
      return true;
    }
    default:
      if (ch < 128) {
        key = {static_cast<std::uint8_t>(ch), 0};
        return true;
      }
      if (int code = utf32_to_cp437(static_cast<char32_t>(ch)); code > 0) {
        key = {static_cast<std::uint8_t>(code), 0};
        return true;
      }
      return false;
  }
}

bool HostTerminal::key_waiting() {
  if (have_pending_) return true;
  if (!started_) return false;
  BiosKey k;
  if (read_one(k, 0)) {
    pending_ = k;
    have_pending_ = true;
    return true;
  }
  return false;
}

BiosKey HostTerminal::wait_key() {
  BiosKey k;
  while (!read_one(k, 50)) {
  }
  return k;
}

}  // namespace qf::platform
