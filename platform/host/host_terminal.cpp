#include "platform/host/host_terminal.h"

#include <chrono>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <string>
#include <unistd.h>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>

#include "format/cp437.h"
#include "platform/host/host_platform.h"
#include "platform/host/terminal_description.h"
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

}  // namespace

namespace {

long now_ms() {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count());
}

// What a terminal too small for the screen is told, on the screen and on leaving.
std::string too_small_message(int columns, int rows) {
  return "needs a terminal of at least 80 x 25 (this one is " + std::to_string(columns) + " x " + std::to_string(rows) + ")";
}

// The keys that leave a terminal too small for the screen (Ctrl-C leaves anywhere).
bool leaves_too_small(BiosKey k) { return k.ch == 'q' || k.ch == 'Q' || k == named_key("Esc"); }

void write_raw(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

HostTerminal::~HostTerminal() { stop(); }

void HostTerminal::start() {
  if (started_) return;
  // Without a terminal on standard input there is no keyboard to read: ncurses would see end of
  // input at once, for ever.
  if (!host_has_terminal())
    throw RunEnded(RunEnded::Why::no_terminal, "needs a terminal (standard input is not one); --headless runs without one");
  std::setlocale(LC_ALL, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (!screen_) {
    const char* env_term = std::getenv("TERM");
    const std::string term = env_term ? env_term : "";
    const std::string name = terminal_description(term, [](const std::string& n) { return read_terminal_description(n).found; });
    const std::string shown = "TERM=" + term;
    if (name.empty())
      throw RunEnded(RunEnded::Why::unusable_terminal,
                     (term.empty() ? "TERM is not set" : shown + " has no terminal description here") +
                         ", nor has any fallback (ansi, vt100); use qf search and qf show from the shell");
    if (!read_terminal_description(name).moves_cursor)
      throw RunEnded(RunEnded::Why::unusable_terminal,
                     shown + " cannot move the cursor, which the screen needs; run qf in a terminal such as xterm, "
                             "or use qf search and qf show from the shell");
    if (name != term)
      fallback_note_ = (term.empty() ? "TERM is not set" : shown + " has no terminal description here") +
                       "; the screen was drawn as for " + name;
    // The line-drawing set of the plain ANSI description is the PC's own bytes, which a
    // terminal of another kind shows as other characters.
    line_art_ = name == term || name != "ansi";
    screen_ = newterm(name.c_str(), stdout, stdin);
    if (!screen_) throw RunEnded(RunEnded::Why::unusable_terminal, shown + ": the terminal cannot be opened");
    set_term(static_cast<SCREEN*>(screen_));
  }
  install_signal_handlers();
  raw();
  noecho();
  keypad(stdscr, TRUE);
  set_escdelay(25);
  nonl();
  if (mouse_) {
    // Presses and the wheel, each reported at once; in xterm's SGR form where the terminal has
    // it (ncurses reads the form the terminal's description names, the key decoder the other).
    // Reports of the buttons only (mode 1000), whatever the description asks for: no motion,
    // which the program does not use and which a multiplexer would pass on at every move.
    mousemask(BUTTON1_PRESSED | BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr);
    mouseinterval(0);
    refresh();
    write_raw("\x1b[?1003l\x1b[?1002l\x1b[?1000h\x1b[?1006h");
  }
  colours_ = 0;
  if (has_colors()) {
    start_color();
    colours_ = COLORS >= 16 ? 16 : 8;
  }
  pairs_.fill(0);
  next_pair_ = 1;
  choose_glyphs();
  started_ = true;
  shown_valid_ = false;
  shown_cursor_mode_ = -1;
  draw();
}

void HostTerminal::stop() {
  if (!started_) return;
  if (picture_) write_raw(picture_erase_);
  picture_ = false;
  if (mouse_) {
    mousemask(0, nullptr);
    refresh();
    write_raw("\x1b[?1006l\x1b[?1000l");
  }
  const bool small = too_small();
  endwin();
  started_ = false;
  // Leave the last screen in the terminal, as the text display kept it, in the characters the
  // locale has; a terminal too small for it keeps what it showed.
  std::string out;
  int last = TEXT_ROWS - 1;
  auto row_text = [&](int r) {
    std::string line;
    for (int c = 0; c < TEXT_COLUMNS; ++c) {
      const std::uint8_t ch = video_.char_at(r, c);
      const Glyph& g = glyphs_[ch];
      char bytes[MB_LEN_MAX];
      std::mbstate_t st{};
      const std::size_t n = g.line_art ? static_cast<std::size_t>(-1) : std::wcrtomb(bytes, g.wide, &st);
      if (n == static_cast<std::size_t>(-1)) line.push_back(cp437_to_ascii(ch));
      else line.append(bytes, n);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  };
  while (last > 0 && row_text(last).empty()) --last;
  if (!small)
    for (int r = 0; r <= last; ++r) out += row_text(r) + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  if (!fallback_note_.empty()) {
    host_write_stderr("qf: " + fallback_note_ + "\n");
    fallback_note_.clear();
  }
}

bool HostTerminal::too_small() const { return !picture_ && (LINES < TEXT_ROWS || COLS < TEXT_COLUMNS); }

// Each code page 437 character as the locale can show it; where it cannot, the terminal's own
// line-drawing character, or else the nearest ASCII character.
void HostTerminal::choose_glyphs() {
  // The line-drawing characters by their names in the terminal's alternate character set.
  auto line_art_name = [](int c) -> char {
    switch (c) {
      case 179: case 186: return 'x';
      case 196: case 205: return 'q';
      case 218: case 201: case 213: case 214: return 'l';
      case 191: case 187: case 183: case 184: return 'k';
      case 192: case 200: case 211: case 212: return 'm';
      case 217: case 188: case 189: case 190: return 'j';
      case 195: case 204: case 198: case 199: return 't';
      case 180: case 185: case 181: case 182: return 'u';
      case 193: case 202: case 207: case 208: return 'v';
      case 194: case 203: case 209: case 210: return 'w';
      case 197: case 206: case 215: case 216: return 'n';
      case 176: case 177: case 178: return 'a';
      case 219: case 220: case 221: case 222: case 223: return '0';
      case 7: case 249: case 250: case 254: return '~';
      case 4: return '`';
      case 248: return 'f';
      case 241: return 'g';
      case 243: return 'y';
      case 242: return 'z';
      case 227: return '{';
      case 156: return '}';
      case 16: case 26: return '+';
      case 17: case 27: return ',';
      case 24: case 30: return '-';
      case 25: case 31: return '.';
      default: return 0;
    }
  };
  const char* acsc = tigetstr(const_cast<char*>("acsc"));
  const std::string_view pairs = acsc && acsc != reinterpret_cast<char*>(-1) ? std::string_view(acsc) : std::string_view();
  auto terminal_has = [&](char name) {
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
      if (pairs[i] == name) return true;
    return false;
  };
  const std::u32string_view points = cp437_codepoints();
  for (int c = 0; c < 256; ++c) {
    Glyph g;
    const auto u = static_cast<wchar_t>(points[static_cast<std::size_t>(c)]);
    char bytes[MB_LEN_MAX];
    std::mbstate_t st{};
    if (std::wcrtomb(bytes, u, &st) != static_cast<std::size_t>(-1) && wcwidth(u) == 1) {
      g.wide = u;
    } else if (const char name = line_art_name(c); name && line_art_ && terminal_has(name)) {
      g.line_art = NCURSES_ACS(name);
    } else {
      g.wide = static_cast<wchar_t>(cp437_to_ascii(static_cast<std::uint8_t>(c)));
    }
    glyphs_[static_cast<std::size_t>(c)] = g;
  }
}

short HostTerminal::colour_pair(int fg, int bg) {
  short& pair = pairs_[static_cast<std::size_t>(fg + bg * 16)];
  if (pair == 0 && next_pair_ < COLOR_PAIRS && next_pair_ < SHRT_MAX) {
    init_pair(next_pair_, static_cast<short>(fg), static_cast<short>(bg));
    pair = next_pair_++;
  }
  return pair;
}

// The 16 PC colours on what the terminal has: 16 or more colours one for one; 8 colours with
// bright foregrounds as bold (the light grey background is the terminal's white); no colours
// with bold for bright foregrounds and reverse video for light backgrounds.
void HostTerminal::draw_cell(int row, int column, std::uint8_t ch, std::uint8_t attr) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 7;
  // Text in its own background colour cannot be seen on a PC screen either.
  const bool blank = fg == bg;
  attr_t a = (attr & 0x80) ? A_BLINK : A_NORMAL;
  short pair = 0;
  if (colours_ == 0) {
    if (fg & 8) a |= A_BOLD;
    if (bg > 1) a |= A_REVERSE;
  } else {
    const int cbg = pc_to_curses(bg);
    int cfg = pc_to_curses(colours_ == 16 ? fg : fg & 7);
    if (colours_ == 8 && (fg & 8)) a |= A_BOLD;
    const bool light_bg = bg == 2 || bg == 3 || bg == 6 || bg == 7;
    if (cfg == cbg) cfg = light_bg ? COLOR_BLACK : COLOR_WHITE;
    pair = colour_pair(cfg, cbg);
  }
  const Glyph& g = glyphs_[blank ? ' ' : ch];
  if (g.line_art) {
    mvaddch(row, column, static_cast<chtype>(g.line_art) | a | static_cast<chtype>(COLOR_PAIR(pair)));
    return;
  }
  wchar_t wide[2] = {g.wide, 0};
  cchar_t cc;
  setcchar(&cc, wide, a, pair, nullptr);
  mvadd_wch(row, column, &cc);
}

std::vector<std::string> wrap_words(std::string_view text, int width) {
  std::vector<std::string> lines;
  if (width <= 0) return lines;
  const auto w = static_cast<std::size_t>(width);
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(at, end - at);
    at = end;
    while (!word.empty()) {
      const std::size_t need = line.empty() ? word.size() : line.size() + 1 + word.size();
      if (need <= w) {
        if (!line.empty()) line.push_back(' ');
        line.append(word);
        word = {};
      } else if (line.empty()) {
        // A word longer than the line is broken where the line ends.
        line.append(word.substr(0, w));
        word.remove_prefix(w);
        lines.push_back(std::move(line));
        line.clear();
      } else {
        lines.push_back(std::move(line));
        line.clear();
      }
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

void HostTerminal::draw_too_small() {
  erase();
  const std::string msg = "Quillfinder " + too_small_message(COLS, LINES) + ". Please enlarge it, or press q to leave.";
  std::vector<std::string> lines = wrap_words(msg, COLS);
  // A terminal too small even for that gets the short form, which still says how to leave.
  if (static_cast<int>(lines.size()) > LINES)
    lines = wrap_words("80 x 25 needed (this is " + std::to_string(COLS) + " x " + std::to_string(LINES) +
                           "): enlarge it, or press q to leave.",
                       COLS);
  for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < LINES; ++i)
    mvaddnstr(static_cast<int>(i), 0, lines[i].c_str(), COLS);
  show_cursor(0);
  refresh();
  shown_valid_ = false;
}

// A terminal whose "very visible" cursor sequence does not switch the cursor on again after
// it was hidden still shows the normal cursor first.
void HostTerminal::show_cursor(int mode) {
  if (mode == 0) {
    curs_set(0);
    return;
  }
  curs_set(1);
  if (mode == 2) curs_set(2);
}

void HostTerminal::draw() {
  if (!started_ || picture_) return;
  if (too_small()) {
    draw_too_small();
    shown_cursor_mode_ = -1;
    return;
  }
  const TextMemory& mem = video_.text_memory();
  bool changed = false;
  for (int r = 0; r < TEXT_ROWS; ++r)
    for (int c = 0; c < TEXT_COLUMNS; ++c) {
      const std::size_t at = static_cast<std::size_t>((r * TEXT_COLUMNS + c) * 2);
      if (shown_valid_ && mem[at] == shown_[at] && mem[at + 1] == shown_[at + 1]) continue;
      draw_cell(r, c, mem[at], mem[at + 1]);
      changed = true;
    }
  shown_ = mem;
  shown_valid_ = true;
  const CursorShape shape = video_.cursor_shape();
  const int mode = shape.hidden() ? 0 : shape.start == 0 ? 2 : 1;
  if (changed || mode != shown_cursor_mode_ || video_.cursor_row() != shown_cursor_row_ ||
      video_.cursor_column() != shown_cursor_col_) {
    if (mode != shown_cursor_mode_) show_cursor(mode);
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


void HostTerminal::show_picture(PictureDrawing draw, std::string erase) {
  start();
  if (!picture_) {
    HostTerminal::draw();
    std::fflush(stdout);
    picture_ = true;
  }
  picture_drawing_ = std::move(draw);
  picture_erase_ = std::move(erase);
  draw_picture();
}

void HostTerminal::draw_picture() {
  // Hidden as the terminal's description says it is hidden, so that the text screen's cursor
  // comes back the same way; a terminal that cannot hide it shows it.
  if (shown_cursor_mode_ != 0) {
    curs_set(0);
    shown_cursor_mode_ = 0;
  }
  // What ncurses still has to draw (after a change of size, all of the text screen) goes out
  // first, so that none of it comes over the picture later.
  refresh();
  write_raw(picture_drawing_(size()));
}

void HostTerminal::end_picture() {
  if (!picture_) return;
  picture_ = false;
  picture_drawing_ = nullptr;
  write_raw(picture_erase_);
  // ncurses no longer knows what the terminal shows: everything is drawn afresh, the cursor
  // (hidden for the picture) included.
  clearok(curscr, TRUE);
  shown_valid_ = false;
  shown_cursor_mode_ = -1;
  draw();
}

TerminalAbilities HostTerminal::abilities() {
  start();
  if (abilities_) return *abilities_;
  TerminalAbilities a;
  a.colours = has_colors() ? COLORS : 0;
  if (const char* c = std::getenv("COLORTERM")) a.colorterm = c;
  a.utf8 = utf8_;
  // The answers come on the keyboard's input; keys typed meanwhile are kept for the program.
  const char* term = std::getenv("TERM");
  write_raw(terminal_queries(inside_multiplexer(term ? term : "", std::getenv("TMUX") != nullptr, std::getenv("STY") != nullptr)));
  std::string answers, typed;
  const long until = now_ms() + 300;
  while (!read_terminal_answers(answers, a, typed)) {
    const long left = until - now_ms();
    if (left <= 0) break;
    pollfd pfd{STDIN_FILENO, POLLIN, 0};
    if (::poll(&pfd, 1, static_cast<int>(left)) <= 0) break;
    char buf[256];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) break;
    answers.append(buf, static_cast<std::size_t>(n));
  }
  // What is not part of an answer was typed: it goes back to be read as keys.
  for (auto it = typed.rbegin(); it != typed.rend(); ++it) ungetch(static_cast<unsigned char>(*it));
  abilities_ = a;
  return a;
}

TerminalSize HostTerminal::size() {
  start();
  TerminalSize t{COLS, LINES, 0, 0};
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0 && ws.ws_xpixel > 0 &&
      ws.ws_ypixel > 0) {
    t.cell_width = ws.ws_xpixel / ws.ws_col;
    t.cell_height = ws.ws_ypixel / ws.ws_row;
  }
  return abilities_ ? with_cell_size(t, *abilities_) : t;
}

void HostTerminal::bell() {
  if (started_) beep();
}

// Reads one key within the timeout (0: only what is there); false when none came.
bool HostTerminal::read_one(TerminalInput& key, int timeout_ms) {
  auto take = [&] {
    while (!keys_.empty()) {
      key = keys_.front();
      keys_.pop_front();
      if (!too_small()) return true;
      // Too small for the screen: the keys that leave do, the others wait for the screen.
      if (leaves_too_small(key.key))
        throw RunEnded(RunEnded::Why::too_small, too_small_message(COLS, LINES));
    }
    return false;
  };
  if (take()) return true;
  start();
  flush_and_check();
  timeout(0);
  wint_t ch = 0;
  int kind = get_wch(&ch);
  if (kind == ERR) {
    // An Escape waits for the rest of its sequence no longer than the escape delay.
    const int pending = decoder_.wait_ms(now_ms());
    int wait = timeout_ms;
    if (pending >= 0 && (wait < 0 || pending < wait)) wait = pending;
    if (wait == 0 || !wait_for_input(wait)) {
      for (const TerminalInput& k : decoder_.time_passed(now_ms())) keys_.push_back(k);
      return take();
    }
    kind = get_wch(&ch);
    if (kind == ERR) {
      // Ready to read, yet nothing came: the terminal is gone (end of input). The run ends as
      // Ctrl-C ends it.
      if (++empty_reads_ >= 20) throw RunEnded(RunEnded::Why::interrupted);
      return false;
    }
  }
  empty_reads_ = 0;
  if (kind == KEY_CODE_YES) {
    if (ch == KEY_RESIZE) {
      if (picture_) {
        draw_picture();
        return false;
      }
      shown_valid_ = false;
      clear();
      draw();
      return false;
    }
    if (ch == KEY_MOUSE) {
      MEVENT ev{};
      if (getmouse(&ev) != OK) return take();
      std::uint8_t scan = 0;
      if (ev.bstate & BUTTON1_PRESSED) scan = MOUSE_CLICK_SCAN;
      else if (ev.bstate & BUTTON4_PRESSED) scan = MOUSE_WHEEL_UP_SCAN;
      else if (ev.bstate & BUTTON5_PRESSED) scan = MOUSE_WHEEL_DOWN_SCAN;
      if (scan == 0) return take();
      for (const TerminalInput& d : decoder_.key(TerminalInput({0, scan}, {ev.y, ev.x}))) keys_.push_back(d);
      return take();
    }
    BiosKey k;
    if (ch >= KEY_F(1) && ch <= KEY_F(10)) k = {0, static_cast<std::uint8_t>(named_key("F1").scan + (ch - KEY_F(1)))};
    else if (ch >= KEY_F(13) && ch <= KEY_F(22)) k = {0, static_cast<std::uint8_t>(named_key("Shift-F1").scan + (ch - KEY_F(13)))};
    else switch (ch) {
      case KEY_UP: k = named_key("Up"); break;
      case KEY_DOWN: k = named_key("Down"); break;
      case KEY_LEFT: k = named_key("Left"); break;
      case KEY_RIGHT: k = named_key("Right"); break;
      case KEY_HOME: case KEY_A1: k = named_key("Home"); break;
      case KEY_END: case KEY_C1: k = named_key("End"); break;
      case KEY_PPAGE: case KEY_A3: k = named_key("PgUp"); break;
      case KEY_NPAGE: case KEY_C3: k = named_key("PgDn"); break;
      case KEY_IC: k = named_key("Insert"); break;
      case KEY_DC: k = named_key("Delete"); break;
      case KEY_BTAB: k = named_key("Shift-Tab"); break;
      case KEY_BACKSPACE: k = named_key("Backspace"); break;
      case KEY_ENTER: k = named_key("Enter"); break;
      default: return take();
    }
    for (const TerminalInput& d : decoder_.key(k)) keys_.push_back(d);
    return take();
  }
  if (ch == 3) {
    if (break_enabled_ || too_small()) throw RunEnded(RunEnded::Why::interrupted);
    return take();
  }
  for (const TerminalInput& d : decoder_.character(static_cast<char32_t>(ch), now_ms())) keys_.push_back(d);
  return take();
}

// Waits until the terminal has input; false after the time-out or a signal.
bool HostTerminal::wait_for_input(int timeout_ms) {
  pollfd pfd{STDIN_FILENO, POLLIN, 0};
  const int r = ::poll(&pfd, 1, timeout_ms);
  if (r <= 0) return false;
  if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) throw RunEnded(RunEnded::Why::interrupted);
  return true;
}

bool HostTerminal::key_waiting() {
  if (!keys_.empty()) return true;
  if (!started_) return false;
  TerminalInput k({});
  if (read_one(k, 0)) {
    keys_.push_front(k);
    return true;
  }
  return false;
}

BiosKey HostTerminal::wait_key() {
  TerminalInput k({});
  while (!read_one(k, 50)) {
  }
  if (is_mouse_key(k.key)) mouse_place_ = k.mouse;
  return k.key;
}

}  // namespace qf::platform
