// The terminal front end as a person meets it: qf in tmux at 80 x 25, keys sent, pane captured.
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/host/host_terminal.h"
#include "tools/qfmkdisc/builder.h"

#include "tests/shell/shell_fixture.h"
#include "tests/support/command.h"
#include "tests/support/lone_program.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

std::string run_command(const std::string& command) { return test::run_command(command).out; }

// A tmux session running one command in a pane of the given size, with TERM and LANG set for
// the program as a user's terminal and locale would set them.
struct PaneSetup {
  std::string term = "xterm-256color";
  std::string lang = "C.UTF-8";
  int columns = 80;
  int rows = 25;
  const char* colorterm = "";
};

class Tmux {
 public:
  explicit Tmux(const std::string& command, const PaneSetup& s = {})
      : name_("qftest" + std::to_string(::getpid()) + "-" + std::to_string(next_id_++)) {
    run_command("tmux kill-session -t " + name_ + " 2>/dev/null");
    // A program that the end of a test kills with its terminal is not leak-checked: the
    // sanitizer's checker loses its helper process to the hang-up and would spin for ever.
    run_command("tmux new-session -d -s " + name_ + " -x " + std::to_string(s.columns) + " -y " +
                std::to_string(s.rows) + " \"env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 TERM=" + s.term +
                " COLORTERM=" + std::string(s.colorterm) + " LANG=" + s.lang + " LC_ALL= " + command +
                "; echo EXITED-\\$?; sleep 60\"");
  }
  ~Tmux() { run_command("tmux kill-session -t " + name_ + " 2>/dev/null"); }
  void keys(const std::string& k) { run_command("tmux send-keys -t " + name_ + " " + k); }
  // The bytes an xterm-type terminal sends for a click of the first button (0: a press and a
  // release) or a turn of the wheel (64 up, 65 down) at a cell (row and column from 0).
  void mouse(int button, int row, int column) {
    const std::string at = std::to_string(button) + ";" + std::to_string(column + 1) + ";" + std::to_string(row + 1);
    const std::string report = "\x1b[<" + at + "M" + (button == 0 ? "\x1b[<" + at + "m" : std::string());
    std::string hex;
    char byte[4];
    for (char c : report) {
      std::snprintf(byte, sizeof byte, "%02x ", static_cast<unsigned>(static_cast<unsigned char>(c)));
      hex += byte;
    }
    run_command("tmux send-keys -t " + name_ + " -H " + hex);
  }
  // The pane's mouse modes as tmux keeps them: "MOTION DRAG BUTTONS SGR" (1 when on): every
  // motion (1003), motion with a button down (1002), presses and releases (1000), the SGR form.
  std::string mouse_modes() {
    return display("#{mouse_all_flag} #{mouse_button_flag} #{mouse_standard_flag} #{mouse_sgr_flag}");
  }
  std::string title() { return display("#{pane_title}"); }
  // Every byte the program writes from now on is appended to the file.
  void record(const std::filesystem::path& file) {
    run_command("tmux pipe-pane -o -t " + name_ + " 'cat >> " + file.string() + "'");
  }
  std::string pane(bool escapes = false) {
    return run_command("tmux capture-pane -p " + std::string(escapes ? "-e " : "") + "-t " + name_);
  }
  // Where tmux shows the pane's cursor: "1 COLUMN ROW" when it is visible, "0 ..." when not.
  std::string cursor() { return display("#{cursor_flag} #{cursor_x} #{cursor_y}"); }
  // A format of tmux's about the pane.
  std::string display(const std::string& format) {
    std::string d = run_command("tmux display -p -t " + name_ + " '" + format + "'");
    while (!d.empty() && d.back() == '\n') d.pop_back();
    return d;
  }
  // Waits until the pane, with its colours, is exactly that.
  bool wait_for_pane(const std::string& whole) {
    for (int i = 0; i < 100; ++i) {
      if (pane(true) == whole) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Waits until the pane shows the text (the program runs in real time).
  bool wait_for(const std::string& text, bool escapes = false) {
    for (int i = 0; i < 100; ++i) {
      if (pane(escapes).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  bool wait_for_cursor(const std::string& c) {
    for (int i = 0; i < 100; ++i) {
      if (cursor() == c) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  void resize(int columns, int rows) {
    run_command("tmux resize-window -t " + name_ + " -x " + std::to_string(columns) + " -y " + std::to_string(rows));
  }

 private:
  static inline int next_id_ = 0;
  std::string name_;
};

bool have_tmux() { return !run_command("command -v tmux").empty(); }

// From the demo disc's disclaimer to the Bible's bar, its Search menu open.
void to_the_bar(Tmux& t) {
  ASSERT_TRUE(t.wait_for("Press RETURN to Accept")) << t.pane();
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for("The Holy Bible, King James Version")) << t.pane();
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for("│ Word    │")) << t.pane();
}

// The text of a pane as one line, its line breaks and runs of blanks made single blanks.
std::string joined(const std::string& pane) {
  std::string out;
  for (char c : pane) {
    const char d = c == '\n' ? ' ' : c;
    if (d == ' ' && (out.empty() || out.back() == ' ')) continue;
    out.push_back(d);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string qf_on(const test::TempFolder& home, const std::filesystem::path& disc) {
  return std::string(QF_EXECUTABLE) + " --disc " + disc.string() + " --home " + home.path().string();
}

TEST(Terminal, ShowsTheBarAndAnswersKeysInTmux) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  test::TempFolder home, disc;
  test::write_disc(disc, test::ONE_DATABASE);
  Tmux t(std::string(QF_EXECUTABLE) + " --disc " + disc.path().string() + " --home " + home.path().string());
  ASSERT_TRUE(t.wait_for("Welcome to Quillfinder")) << t.pane();
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for("│ Search    Browse    Contents    Database    Printer        Change/Exit       │")) << t.pane();
  t.keys("Right Right");
  // " Contents " in blue on light grey, the rest of the bar white on blue.
  EXPECT_TRUE(t.wait_for("\x1b[34m\x1b[47m Contents \x1b[97m\x1b[44m", true)) << t.pane(true);
  t.keys("Escape");
  ASSERT_TRUE(t.wait_for("Are you sure you want to exit?")) << t.pane();
  t.keys("y");
  ASSERT_TRUE(t.wait_for("EXITED-0")) << t.pane();
  // The exit notice stays in the terminal after the program has gone.
  EXPECT_NE(t.pane().find("Quillfinder -- Search in Seconds"), std::string::npos);
}

TEST(Terminal, CtrlCEndsTheProgramAndRestoresTheTerminal) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  test::TempFolder home, disc;
  test::write_disc(disc, test::ONE_DATABASE);
  Tmux t(std::string(QF_EXECUTABLE) + " --disc " + disc.path().string() + " --home " + home.path().string() +
         "; tput cnorm >/dev/null; stty -a | grep -o ' icanon'");
  ASSERT_TRUE(t.wait_for("Welcome to Quillfinder")) << t.pane();
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for("Change/Exit")) << t.pane();
  t.keys("C-c");
  ASSERT_TRUE(t.wait_for("EXITED-")) << t.pane();
  // The shell after the program has its line discipline back (canonical input).
  EXPECT_NE(t.pane().find(" icanon"), std::string::npos) << t.pane();
}

// Ctrl-C ends the program with 130, as a shell expects of it, on every screen: the welcome
// screen, the bar, the exit question, help, the document and table viewers, a figure.
TEST(Terminal, CtrlCEndsWithStatus130Everywhere) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  test::TempFolder home;
  const std::filesystem::path demo = std::filesystem::path(QF_BINARY_DIR) / "demo-disc";
  struct Case {
    const char* name;
    bool at_bar;        // from the Bible's bar (else from the welcome screen)
    std::string keys;   // then these
    std::string shown;  // and the screen shows this
  } cases[] = {
      {"welcome", false, "", "Welcome to Quillfinder"},
      {"bar", true, "", "Use: Arrow Keys to Move"},
      {"exit question", true, "Escape", "Are you sure you want to exit?"},
      {"help", true, "F1", "ESCAPE back"},
      {"viewer", true, "Enter Enter light Enter F10 Enter", "THE BOOK OF GENESIS"},
      {"table viewer", true, "Right Right Enter", "move thru table"},
      {"figure", true, "Right Right Down Enter", "F3 Next (shift=rev)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tmux t(qf_on(home, demo));
    ASSERT_TRUE(t.wait_for("Welcome to Quillfinder")) << t.pane();
    if (c.at_bar) {
      t.keys("Enter");
      t.keys("Space");
      to_the_bar(t);
    }
    // A key at a time, each screen up before the next key comes.
    for (std::size_t at = 0; at < c.keys.size();) {
      const std::size_t end = std::min(c.keys.find(' ', at), c.keys.size());
      t.keys(c.keys.substr(at, end - at));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      at = end + 1;
    }
    ASSERT_TRUE(t.wait_for(c.shown)) << t.pane();
    t.keys("C-c");
    EXPECT_TRUE(t.wait_for("EXITED-130")) << t.pane();
  }
}

TEST(Terminal, AnUnknownTerminalKindRunsAsTheNearestAndADumbOneIsToldWhy) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  test::TempFolder home, disc;
  test::write_disc(disc, test::ONE_DATABASE);
  const std::string drawn_as = " has no terminal description here; the screen was drawn as for ";
  struct Case {
    const char* term;
    std::string note;  // said on leaving
  } cases[] = {
      {"nosuchterm", "qf: TERM=nosuchterm" + drawn_as + "ansi"},
      {"xterm-kitty", "qf: TERM=xterm-kitty" + drawn_as + "xterm-256color"},
      {"", "qf: TERM is not set; the screen was drawn as for ansi"},
      {"xterm-256color", ""},
  };
  // Wide enough for the note on one line.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    Tmux t(qf_on(home, disc.path()), {.term = c.term, .columns = 160});
    ASSERT_TRUE(t.wait_for("Welcome to Quillfinder")) << t.pane();
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("Change/Exit")) << t.pane();
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("Are you sure you want to exit?")) << t.pane();
    t.keys("y");
    ASSERT_TRUE(t.wait_for("EXITED-0")) << t.pane();
    const std::string pane = t.pane();
    EXPECT_EQ(pane.find("Error opening terminal"), std::string::npos) << pane;
    if (c.note.empty()) EXPECT_EQ(pane.find("qf: "), std::string::npos) << pane;
    else EXPECT_NE(pane.find(c.note + "\nEXITED-0"), std::string::npos) << pane;
  }
  Tmux t(qf_on(home, disc.path()), {.term = "dumb", .columns = 160});
  ASSERT_TRUE(t.wait_for("EXITED-")) << t.pane();
  EXPECT_EQ(t.pane(), "qf: TERM=dumb cannot move the cursor, which the screen needs; run qf in a terminal such as xterm, "
                      "or use qf search and qf show from the shell\nEXITED-2\n" + std::string(23, '\n'));
}

TEST(Terminal, TooSmallATerminalGetsAllOfItsMessageUntilItIsEnlarged) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  test::TempFolder home, disc;
  test::write_disc(disc, test::ONE_DATABASE);
  struct Case {
    int columns, rows;
    bool short_form;  // the whole message does not fit
  } cases[] = {{20, 5, true}, {27, 6, false}, {60, 20, false}, {79, 25, false}, {120, 24, false}, {80, 24, false}};
  for (const auto [columns, rows, short_form] : cases) {
    SCOPED_TRACE(std::to_string(columns) + " x " + std::to_string(rows));
    Tmux t(qf_on(home, disc.path()), {.columns = columns, .rows = rows});
    const std::string size = std::to_string(columns) + " x " + std::to_string(rows);
    const std::string message = short_form ? "80 x 25 needed (this is " + size + "): enlarge it, or press q to leave."
                                           : "Quillfinder needs a terminal of at least 80 x 25 (this one is " + size +
                                                 "). Please enlarge it, or press q to leave.";
    std::string shown;
    for (int i = 0; i < 100 && shown.find("to leave.") == std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      shown = joined(t.pane());
    }
    EXPECT_EQ(shown, message);
    if (columns == 60 || columns == 80) {
      // Keys that do not leave wait for the screen; it comes by itself when the terminal grows.
      t.keys("Enter x");
      t.resize(80, 25);
      ASSERT_TRUE(t.wait_for("Welcome to Quillfinder")) << t.pane();
      for (int i = 0; i < 6; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_NE(t.pane().find("Welcome to Quillfinder"), std::string::npos) << t.pane();
      }
      t.keys("Enter");
      EXPECT_TRUE(t.wait_for("Change/Exit")) << t.pane();
    }
  }
}

// An 80 x 24 terminal (the size many terminals open at) is left at once with q, Escape or
// Ctrl-C, which ends with the status a shell expects of it; the reason stays on the screen.
TEST(Terminal, TooSmallATerminalIsLeftWithQEscapeOrCtrlC) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  test::TempFolder home, disc;
  test::write_disc(disc, test::ONE_DATABASE);
  struct Case {
    const char* key;
    const char* status;
    bool says_why;
  } cases[] = {{"C-c", "EXITED-130", false}, {"Escape", "EXITED-1", true}, {"q", "EXITED-1", true}, {"Q", "EXITED-1", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Tmux t(qf_on(home, disc.path()), {.columns = 80, .rows = 24});
    ASSERT_TRUE(t.wait_for("to leave.")) << t.pane();
    t.keys(c.key);
    ASSERT_TRUE(t.wait_for(c.status)) << t.pane();
    EXPECT_EQ(t.pane().find("qf: needs a terminal of at least 80 x 25 (this one is 80 x 24)") != std::string::npos,
              c.says_why)
        << t.pane();
    EXPECT_EQ(t.pane().find("Welcome"), std::string::npos) << t.pane();
  }
}

TEST(Terminal, TheTooSmallMessageWrapsAtWordsAndBreaksOnlyOverlongOnes) {
  EXPECT_EQ(platform::wrap_words("needs a terminal of at least", 10),
            (std::vector<std::string>{"needs a", "terminal", "of at", "least"}));
  EXPECT_EQ(platform::wrap_words("abcdefghijkl mn", 5), (std::vector<std::string>{"abcde", "fghij", "kl mn"}));
  EXPECT_EQ(platform::wrap_words("  two  blanks ", 20), (std::vector<std::string>{"two blanks"}));
  EXPECT_TRUE(platform::wrap_words("anything", 0).empty());
}

// The cursor stands where the user types in every terminal kind a user meets, including those
// whose "very visible" cursor does not undo a hidden one.
TEST(Terminal, TheCursorShowsInTheQueryFieldAndTheExitQuestion) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  test::TempFolder home;
  const std::filesystem::path demo = std::filesystem::path(QF_BINARY_DIR) / "demo-disc";
  for (const char* term : {"tmux-256color", "screen", "xterm", "xterm-256color", "linux"}) {
    SCOPED_TRACE(term);
    Tmux t(qf_on(home, demo), {.term = term});
    ASSERT_TRUE(t.wait_for("Welcome to Quillfinder")) << t.pane();
    t.keys("Enter");
    t.keys("Space");  // ends the publisher's picture
    ASSERT_TRUE(t.wait_for("Press RETURN to Accept")) << t.pane();
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("The Devil's Dictionary, by Ambrose Bierce")) << t.pane();
    // The bar opens on the Search menu; Word gives the query field of the first line.
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("│ Word    │")) << t.pane();
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("Use : ______")) << t.pane();
    EXPECT_TRUE(t.wait_for_cursor("1 23 4")) << t.cursor();
    t.keys("light");
    EXPECT_TRUE(t.wait_for_cursor("1 28 4")) << t.cursor();
    // Out to the bar, where the cursor is hidden, then the exit question.
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("Use: Arrow Keys to Move")) << t.pane();
    EXPECT_TRUE(t.cursor().starts_with("0 ")) << t.cursor();
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("Are you sure you want to exit?")) << t.pane();
    EXPECT_TRUE(t.cursor().starts_with("1 ")) << t.cursor();
    t.keys("y");
    EXPECT_TRUE(t.wait_for("EXITED-0")) << t.pane();
  }
}

// Alt-0 is F10 where a desktop or a laptop keeps F10 for itself, in every terminal; and a
// VT100-type terminal, whose description has no F10, still gets F10 as F10, not as Escape.
TEST(Terminal, AltZeroAndF10OpenTheTitleListFromTheSearchScreen) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  test::TempFolder home;
  const std::filesystem::path demo = std::filesystem::path(QF_BINARY_DIR) / "demo-disc";
  struct Case {
    const char* term;
    const char* key;
  } cases[] = {{"xterm-256color", "M-0"}, {"vt100", "M-0"}, {"vt100", "F10"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + c.key);
    Tmux t(qf_on(home, demo), {.term = c.term});
    ASSERT_TRUE(t.wait_for("Welcome to Quillfinder")) << t.pane();
    t.keys("Enter");
    t.keys("Space");
    ASSERT_TRUE(t.wait_for("Press RETURN to Accept")) << t.pane();
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("The Devil's Dictionary, by Ambrose Bierce")) << t.pane();
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("│ Word    │")) << t.pane();
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("Use : ______")) << t.pane();
    t.keys("light Enter");
    ASSERT_TRUE(t.wait_for("AND : ______")) << t.pane();
    t.keys(c.key);
    EXPECT_TRUE(t.wait_for("│ Genesis, the whole book")) << t.pane();
    EXPECT_TRUE(t.wait_for("Enter Key Selects")) << t.pane();
  }
}

// The mouse in tmux: a click on a title-list row opens its document, the wheel scrolls the
// viewer, a click on a main-bar entry opens it; the terminal's mouse modes are on while the
// program runs and off after it, and --no-mouse leaves them off. Under TERM=screen the
// terminal's description names the older mouse form, and the program reads the SGR form itself.
TEST(Terminal, TheMouseChoosesAndScrollsInTmux) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  test::TempFolder home;
  const std::filesystem::path demo = std::filesystem::path(QF_BINARY_DIR) / "demo-disc";
  for (const char* term : {"xterm-256color", "screen"}) {
    SCOPED_TRACE(term);
    Tmux t(qf_on(home, demo), {.term = term});
    ASSERT_TRUE(t.wait_for("Welcome to Quillfinder")) << t.pane();
    t.keys("Enter");
    t.keys("Space");
    ASSERT_TRUE(t.wait_for("Press RETURN to Accept")) << t.pane();
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("The Devil's Dictionary, by Ambrose Bierce")) << t.pane();
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("│ Word    │")) << t.pane();
    EXPECT_EQ(t.mouse_modes(), "0 0 1 1");
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("Use : ______")) << t.pane();
    t.keys("light Enter F10");
    ASSERT_TRUE(t.wait_for("│ Exodus, the whole book")) << t.pane();
    t.mouse(0, 13, 10);
    ASSERT_TRUE(t.wait_for("THE BOOK OF EXODUS")) << t.pane();
    t.mouse(65, 12, 40);
    for (int i = 0; i < 100 && t.pane().find("THE BOOK OF EXODUS") != std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(t.pane().find("THE BOOK OF EXODUS"), std::string::npos) << t.pane();
    EXPECT_NE(t.pane().find("1 Now these are the names"), std::string::npos) << t.pane();
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("Enter Key Selects")) << t.pane();
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("AND : ______")) << t.pane();
    t.keys("Escape");
    for (int i = 0; i < 100 && t.pane().find("Use : light") != std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(t.wait_for("│ Word    │")) << t.pane();
    t.mouse(0, 2, 25);
    EXPECT_TRUE(t.wait_for("│ The books of the Bible, with their chapters")) << t.pane();
    t.keys("C-c");
    ASSERT_TRUE(t.wait_for("EXITED-")) << t.pane();
    EXPECT_EQ(t.mouse_modes(), "0 0 0 0");
  }
  Tmux t(qf_on(home, demo) + " --no-mouse");
  ASSERT_TRUE(t.wait_for("Welcome to Quillfinder")) << t.pane();
  EXPECT_EQ(t.mouse_modes(), "0 0 0 0");
}

// The program asks for presses and the wheel only, never for motion, whatever the terminal's
// description would have it ask (here one that names every motion), and gives the modes up
// when it ends.
TEST(Terminal, TheMouseModesAreClicksOnlyInEveryTerminal) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  test::TempFolder home, disc, terminfo;
  test::write_disc(disc, test::ONE_DATABASE);
  terminfo.write("anymotion.src", "qf-anymotion|an xterm whose mouse reports every motion,\n"
                                  "\tXM=\\E[?1006;1003%?%p1%{1}%=%th%el%;, use=xterm-256color,\n");
  ASSERT_EQ(test::run_command("tic -x -o " + terminfo.path().string() + " " + (terminfo.path() / "anymotion.src").string()).status, 0);
  for (const char* term : {"xterm-256color", "qf-anymotion", "tmux-256color", "vt100"}) {
    SCOPED_TRACE(term);
    Tmux t("TERMINFO=" + terminfo.path().string() + " " + qf_on(home, disc.path()), {.term = term});
    ASSERT_TRUE(t.wait_for("Welcome to Quillfinder")) << t.pane();
    EXPECT_EQ(t.mouse_modes(), "0 0 1 1");
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("EXITED-0")) << t.pane();
    EXPECT_EQ(t.mouse_modes(), "0 0 0 0");
  }
}

// The light grey bar over the white-on-blue menu bar, in each kind of colour a terminal has.
TEST(Terminal, TheHighlightBarShowsInEightColoursAndWithoutColour) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  test::TempFolder home, disc;
  test::write_disc(disc, test::ONE_DATABASE);
  struct Case {
    const char* term;
    std::string bar;  // " Contents " as tmux holds its cells
  };
  const Case cases[] = {
      {"xterm", "\x1b[34m\x1b[47m Contents \x1b[1m\x1b[37m\x1b[44m"},
      {"screen", "\x1b[34m\x1b[47m Contents \x1b[1m\x1b[37m\x1b[44m"},
      {"linux", "\x1b[34m\x1b[47m Contents \x1b[1m\x1b[37m\x1b[44m"},
      {"xterm-256color", "\x1b[34m\x1b[47m Contents \x1b[97m\x1b[44m"},
      // No colours: the light background in reverse video, white on blue as bold.
      {"vt100", "\x1b[0;7m\x1b[39m\x1b[49m Contents \x1b[0;1m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    Tmux t(qf_on(home, disc.path()), {.term = c.term});
    ASSERT_TRUE(t.wait_for("Welcome to Quillfinder")) << t.pane();
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("Change/Exit")) << t.pane();
    t.keys("Right Right");
    EXPECT_TRUE(t.wait_for(c.bar, true)) << t.pane(true);
  }
}

// Without a UTF-8 locale the frames are drawn with the terminal's line-drawing characters, and
// no cell shows a stray mark.
TEST(Terminal, FramesUseLineDrawingWithoutAUtf8Locale) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  test::TempFolder home, disc;
  test::write_disc(disc, test::ONE_DATABASE);
  for (const char* term : {"xterm-256color", "screen", "linux"}) {
    SCOPED_TRACE(term);
    Tmux t(qf_on(home, disc.path()), {.term = term, .lang = "C"});
    ASSERT_TRUE(t.wait_for("Welcome to Quillfinder")) << t.pane();
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("Change/Exit")) << t.pane();
    const std::string plain = t.pane();
    // tmux holds line-drawing cells as the letters of the line-drawing set, between SO and SI.
    EXPECT_NE(plain.find("x Search    Browse    Contents    Database    Printer        Change/Exit       x"),
              std::string::npos) << plain;
    EXPECT_NE(t.pane(true).find("\x0elqqqqqqqqqq"), std::string::npos) << t.pane(true);
    EXPECT_EQ(plain.find_first_of("@^"), std::string::npos) << plain;
    for (char c : plain) EXPECT_TRUE(c == '\n' || (c >= ' ' && c < 127)) << static_cast<int>(c);
  }
}

// The contents of the demo disc's Bible, the chart of verses under the bar (the first figure).
void to_the_chart(Tmux& t) {
  to_the_bar(t);
  t.keys("Right Right Down");
  ASSERT_TRUE(t.wait_for("│ A chart of the verses")) << t.pane();
}

bool has_blocks(const std::string& pane) {
  for (const char* b : {"▀", "▄", "▆", "▂", "█", "▌", "▐", "▔", "▁"})
    if (pane.find(b) != std::string::npos) return true;
  return false;
}

// Without a desktop a figure is drawn in the terminal, in block characters, and the text
// screen comes back cell for cell, colours included, when it is left.
TEST(Terminal, AFigureShowsInTheTerminalAndTheTextScreenComesBack) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  test::TempFolder home;
  const std::filesystem::path demo = std::filesystem::path(QF_BINARY_DIR) / "demo-disc";
  Tmux t(qf_on(home, demo));
  ASSERT_TRUE(t.wait_for("Welcome to Quillfinder")) << t.pane();
  t.keys("Enter");
  // The publisher's picture, until a key.
  for (int i = 0; i < 100 && !has_blocks(t.pane()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(has_blocks(t.pane())) << t.pane();
  EXPECT_EQ(t.pane().find("Welcome"), std::string::npos);
  t.keys("Space");
  to_the_chart(t);
  const std::string before = t.pane(true);
  t.keys("Enter");
  for (int i = 0; i < 100 && !has_blocks(t.pane()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(has_blocks(t.pane())) << t.pane();
  EXPECT_EQ(t.pane().find("Contents"), std::string::npos);
  t.keys("Escape");
  EXPECT_TRUE(t.wait_for_pane(before)) << t.pane(true);
}

// Under tmux a figure is drawn without a query that tmux would take for the pane's title (or
// show), keeps its last row for the figure screen's keys, and is drawn again at the new size
// when the pane changes size (a client attached at another size).
TEST(Terminal, AFigureUnderTmuxLeavesThePaneTitleAloneAndShowsItsKeys) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  test::TempFolder home, bytes;
  const std::filesystem::path demo = std::filesystem::path(QF_BINARY_DIR) / "demo-disc";
  Tmux t(qf_on(home, demo));
  ASSERT_TRUE(t.wait_for("Welcome to Quillfinder")) << t.pane();
  const std::string title = t.title();
  t.record(bytes.path() / "sent");
  t.keys("Enter");
  for (int i = 0; i < 100 && !has_blocks(t.pane()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  t.keys("Space");
  to_the_chart(t);
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for("F3 Next (shift=rev), F7 Print, ESC Back")) << t.pane();
  auto last_line = [&] {
    std::string p = t.pane();
    while (!p.empty() && p.back() == '\n') p.pop_back();
    return p.substr(p.rfind('\n') + 1);
  };
  EXPECT_NE(last_line().find("F3 Next (shift=rev), F7 Print, ESC Back"), std::string::npos) << t.pane();
  EXPECT_TRUE(has_blocks(t.pane()));
  t.resize(100, 40);
  for (int i = 0; i < 100 && t.pane().find("ESC Back") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (int i = 0; i < 100 && last_line().find("ESC Back") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_NE(last_line().find("F3 Next (shift=rev), F7 Print, ESC Back"), std::string::npos) << t.pane();
  EXPECT_TRUE(has_blocks(t.pane())) << t.pane();
  t.keys("Escape");
  ASSERT_TRUE(t.wait_for("│ A chart of the verses")) << t.pane();
  EXPECT_EQ(t.title(), title);
  EXPECT_EQ(t.title().find("Gi="), std::string::npos) << t.title();
  const std::string out = test::read_file(bytes.path() / "sent");
  EXPECT_EQ(out.find("\x1b_"), std::string::npos) << "an application string went to tmux";
  EXPECT_EQ(t.pane().find("Gi=31"), std::string::npos) << t.pane();
}

// A figure is drawn in the colours the terminal has, 24-bit only where COLORTERM says so, and
// the cursor is as it was before the figure, and visible after the program has ended.
TEST(Terminal, AFigureUsesTheTerminalsColoursAndGivesTheCursorBack) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  test::TempFolder home, bytes;
  const std::filesystem::path demo = std::filesystem::path(QF_BINARY_DIR) / "demo-disc";
  struct Case {
    PaneSetup pane;
    std::vector<std::string> sent, not_sent;
  } cases[] = {
      {{.term = "xterm"}, {}, {"[38;5;", "[48;5;", ";2;"}},
      {{.term = "vt100"}, {}, {"[38;5;", "[48;5;", ";2;", "[?25l"}},
      {{.term = "screen-256color"}, {"[38;5;", "[48;5;"}, {";2;"}},
      {{.term = "xterm-256color", .colorterm = "truecolor"}, {"[38;2;", "[48;2;"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pane.term + " " + c.pane.colorterm);
    const std::filesystem::path sent = bytes.path() / (c.pane.term + "-" + c.pane.colorterm);
    Tmux t(qf_on(home, demo), c.pane);
    ASSERT_TRUE(t.wait_for("Welcome to Quillfinder")) << t.pane();
    t.keys("Enter");
    t.keys("Space");
    to_the_chart(t);
    const std::string cursor = t.cursor();
    t.record(sent);
    t.keys("Enter");
    for (int i = 0; i < 100 && !has_blocks(t.pane()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(has_blocks(t.pane())) << t.pane();
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("│ A chart of the verses")) << t.pane();
    EXPECT_TRUE(t.wait_for_cursor(cursor)) << t.cursor() << " before: " << cursor;
    const std::string out = test::read_file(sent);
    for (const std::string& s : c.sent) EXPECT_NE(out.find(s), std::string::npos) << s;
    for (const std::string& s : c.not_sent) EXPECT_EQ(out.find(s), std::string::npos) << s;
    t.keys("C-c");
    ASSERT_TRUE(t.wait_for("EXITED-")) << t.pane();
    EXPECT_TRUE(t.cursor().starts_with("1 ")) << t.cursor();
  }
}

// A program without its terminal-picture module, and no desktop, draws no figure: the display
// card is none, so the publisher's notice comes as text and a figure gets the notice of a
// monitor that cannot show it; the program goes on.
TEST(Terminal, WithoutThePictureModuleAFigureGetsTheMonitorsNotice) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  test::TempFolder home;
  const test::LoneProgram lone;
  const std::filesystem::path demo = std::filesystem::path(QF_BINARY_DIR) / "demo-disc";
  Tmux t(lone.path() + " --disc " + demo.string() + " --home " + home.path().string());
  ASSERT_TRUE(t.wait_for("Welcome to Quillfinder")) << t.pane();
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for("Q U I L L F I N D E R")) << t.pane();
  t.keys("Space");
  to_the_chart(t);
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for("Your monitor is not capable of displaying this image")) << t.pane();
  EXPECT_FALSE(has_blocks(t.pane()));
  t.keys("Space");
  EXPECT_TRUE(t.wait_for("Change/Exit")) << t.pane();
  EXPECT_EQ(t.pane().find("Your monitor"), std::string::npos) << t.pane();
}

// On a desktop a figure opens in a window of its own; the terminal keeps the text screen, its
// keys still reach the figure, and the window goes when the figure is left.
TEST(Desktop, AFigureOpensInAWindowAndTheTerminalKeepsTheTextScreen) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display || run_command("command -v xwininfo").empty()) GTEST_SKIP() << "no desktop";
  const char* xauthority = std::getenv("XAUTHORITY");
  test::TempFolder home;
  const std::filesystem::path demo = std::filesystem::path(QF_BINARY_DIR) / "demo-disc";
  const std::string desktop = std::string("env DISPLAY=") + display +
                              (xauthority ? std::string(" XAUTHORITY=") + xauthority : std::string()) + " ";
  auto window_state = [&] {
    return run_command(desktop + "xwininfo -name Quillfinder 2>/dev/null | grep 'Map State'");
  };
  Tmux t(desktop + qf_on(home, demo));
  ASSERT_TRUE(t.wait_for("Welcome to Quillfinder")) << t.pane();
  t.keys("Enter");
  for (int i = 0; i < 100 && window_state().find("IsViewable") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_NE(window_state().find("IsViewable"), std::string::npos) << "the publisher's picture in its window";
  EXPECT_FALSE(has_blocks(t.pane()));
  t.keys("Space");
  to_the_chart(t);
  const std::string before = t.pane();
  t.keys("Enter");
  for (int i = 0; i < 100 && window_state().find("IsViewable") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_NE(window_state().find("IsViewable"), std::string::npos) << "the figure in its window";
  EXPECT_FALSE(has_blocks(t.pane()));
  t.keys("Escape");
  for (int i = 0; i < 100 && window_state().find("IsViewable") != std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(window_state().find("IsViewable"), std::string::npos) << window_state();
  for (int i = 0; i < 100 && t.pane() != before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(t.pane(), before);
}

// xterm as Debian ships it, as a VT340, answers for sixels: a figure is drawn in sixels from
// the top-left cell, at the size of the window's cells, above the last row, which holds the
// figure screen's keys; when the window changes size the figure is drawn again to fit it.
// What the program sends is kept by script(1) between xterm and the program.
TEST(Desktop, ASixelFigureInXtermFitsItsWindowAboveTheKeys) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no desktop";
  for (const char* tool : {"xterm", "xdotool", "xwininfo", "script"})
    if (run_command(std::string("command -v ") + tool).empty()) GTEST_SKIP() << tool << " is not installed";
  test::TempFolder home, out;
  const std::filesystem::path demo = std::filesystem::path(QF_BINARY_DIR) / "demo-disc";
  const std::filesystem::path sent = out.path() / "sent";
  const std::string title = "qfxterm" + std::to_string(::getpid());
  const std::string pid = test::run_command(
      "xterm -ti vt340 -geometry 80x25 -title " + title + " -e script -q -f -c '" +
      "env -u DISPLAY ASAN_OPTIONS=detect_leaks=0 TERM=xterm LANG=C.UTF-8 " + qf_on(home, demo) + "' " + sent.string() +
      " >/dev/null 2>&1 & echo $!").out;
  struct Stop {
    std::string pid;
    ~Stop() { test::run_command("kill " + pid + " 2>/dev/null"); }
  } stop{pid};
  auto wait_until = [&](auto done) {
    for (int i = 0; i < 200 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return done();
  };
  std::string window;
  ASSERT_TRUE(wait_until([&] { return !(window = run_command("xdotool search --name " + title + " 2>/dev/null")).empty(); }));
  window = window.substr(0, window.find('\n'));
  auto key = [&](const std::string& k) { run_command("xdotool windowfocus " + window + " key " + k + " 2>/dev/null"); };
  auto sixels = [&] {
    // Each picture: what came before it since the screen was cleared, and its raster's size.
    struct Sixel {
      std::string before;
      int width = 0, height = 0;
    };
    std::vector<Sixel> found;
    const std::string bytes = test::read_file(sent);
    for (std::size_t at = bytes.find("\x1bP"); at != std::string::npos; at = bytes.find("\x1bP", at + 1)) {
      Sixel x;
      const std::size_t clear = bytes.rfind("\x1b[2J", at);
      x.before = bytes.substr(clear == std::string::npos ? 0 : clear, at - (clear == std::string::npos ? 0 : clear));
      int pan = 0, pad = 0;
      std::sscanf(bytes.c_str() + bytes.find('"', at) + 1, "%d;%d;%d;%d", &pan, &pad, &x.width, &x.height);
      found.push_back(x);
    }
    return found;
  };
  // The window's size in pixels, inside xterm's border of 2.
  auto window_size = [&] {
    const std::string info = run_command("xwininfo -id " + window);
    return std::pair{std::stoi(info.substr(info.find("Width: ") + 7)) - 4, std::stoi(info.substr(info.find("Height: ") + 8)) - 4};
  };
  ASSERT_TRUE(wait_until([&] { return test::read_file(sent).find("Welcome to Quillfinder") != std::string::npos; }));
  const int cell_width = window_size().first / 80, cell_height = window_size().second / 25;
  // A picture fits a window of that many cells: from the top-left cell, above the last row, as
  // large as 4:3 lets it be.
  auto fits = [&](const auto& x, int columns, int rows) {
    EXPECT_TRUE(x.before.ends_with("\x1b[1;1H")) << x.before;
    EXPECT_LE(x.width, columns * cell_width);
    EXPECT_LE(x.height, (rows - 1) * cell_height);
    EXPECT_TRUE(x.width > (columns - 2) * cell_width || x.height > (rows - 3) * cell_height) << x.width << " x " << x.height;
  };
  // The publisher's picture, then the chart of the verses.
  key("Return");
  ASSERT_TRUE(wait_until([&] { return sixels().size() == 1; })) << test::read_file(sent).size();
  key("space");
  ASSERT_TRUE(wait_until([&] { return test::read_file(sent).find("Press RETURN to Accept") != std::string::npos; }));
  key("Return");
  ASSERT_TRUE(wait_until([&] { return test::read_file(sent).find("The Devil's Dictionary") != std::string::npos; }));
  key("Return");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  key("Right Right Down");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  key("Return");
  ASSERT_TRUE(wait_until([&] { return sixels().size() == 2; }));
  for (const auto& x : sixels()) fits(x, 80, 25);
  EXPECT_NE(test::read_file(sent).find("\x1b[25;21H\x1b[1;37;41mF3 Next (shift=rev), F7 Print, ESC Back"), std::string::npos);
  // A larger window: the figure is drawn again, to fit it, its keys on the new last row.
  run_command("xdotool windowsize " + window + " " + std::to_string(100 * cell_width + 4) + " " +
              std::to_string(40 * cell_height + 4));
  ASSERT_TRUE(wait_until([&] { return sixels().size() == 3; }));
  const int columns = window_size().first / cell_width, rows = window_size().second / cell_height;
  EXPECT_GT(rows, 25);
  fits(sixels()[2], columns, rows);
  EXPECT_NE(test::read_file(sent).find("\x1b[" + std::to_string(rows) + ";"), std::string::npos);
}

// A disc of one long document, more than a pipe holds, for printing to commands that stall.
struct LongDocumentDisc {
  test::TempFolder source, disc, home;
  // Each line is the verse, and `padding` frame characters after it (no words: they make the
  // document long without making its index large).
  explicit LongDocumentDisc(int lines, std::size_t padding = 0) {
    std::string frame;
    for (std::size_t i = 0; i < padding; ++i) frame += "\u2550";
    source.write("disc.txt", "database: bible\n");
    source.write("bible/database.txt", "code: BIB\ntitle: The Holy Bible\nkind: text\n");
    source.write("bible/contents.txt", "Psalms\n  doc: psalms.txt\n");
    std::string text = "Title: Psalms\n\n";
    for (int i = 0; i < lines; ++i)
      text += "Blessed is the man that walketh not in the counsel of the ungodly." + frame + "\n";
    source.write("bible/psalms.txt", text);
    std::string error;
    EXPECT_EQ(qfmkdisc::build_disc(source.path(), disc.path() / "d", {}, error), 0) << error;
  }
  // Up to the viewer of the document: welcome, Contents, the book, its document.
  void open_document(Tmux& t) {
    ASSERT_TRUE(t.wait_for("Welcome to Quillfinder")) << t.pane();
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("Change/Exit")) << t.pane();
    t.keys("Right Right Enter");
    ASSERT_TRUE(t.wait_for("Psalms")) << t.pane();
    t.keys("Enter Enter");
    ASSERT_TRUE(t.wait_for("Blessed is the man")) << t.pane();
  }
  std::string qf(const std::string& printer) const {
    return std::string(QF_EXECUTABLE) + " --disc " + (disc.path() / "d").string() + " --home " + home.path().string() +
           (printer.empty() ? std::string() : " --printer \\\"LPT1=" + printer + "\\\"");
  }
};

// Escape is answered while the printer command has stopped reading: the Continue/Restart/Quit
// menu comes up, and Quit leaves the printout at once.
TEST(Terminal, EscapeIsAnsweredWhileAPrinterCommandStopsReading) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  // A printout longer than the command's pipe and the program's run together hold (1 MB each).
  LongDocumentDisc d(2500, 1000);
  Tmux t(d.qf("|sleep 30"));
  d.open_document(t);
  t.keys("F7");
  ASSERT_TRUE(t.wait_for("Press ESCAPE to interrupt")) << t.pane();
  t.keys("Escape");
  ASSERT_TRUE(t.wait_for("C)ontinue")) << t.pane();
  t.keys("q");
  for (int i = 0; i < 100 && t.pane().find("Press ESCAPE to interrupt") != std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(t.pane().find("Press ESCAPE to interrupt"), std::string::npos) << t.pane();
  EXPECT_NE(t.pane().find("Blessed is the man"), std::string::npos) << t.pane();
}

// A command that never reads a small printout: the program does not wait for it without a
// limit, and Escape ends the wait.
TEST(Terminal, EscapeEndsTheWaitForAPrinterCommandThatNeverReads) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  LongDocumentDisc d(5);
  Tmux t(d.qf("|sleep 20"));
  d.open_document(t);
  t.keys("F7");
  ASSERT_TRUE(t.wait_for("Press ESCAPE to interrupt")) << t.pane();
  t.keys("Escape");
  for (int i = 0; i < 100 && t.pane().find("Press ESCAPE to interrupt") != std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(t.pane().find("Press ESCAPE to interrupt"), std::string::npos) << t.pane();
  // The viewer answers again.
  t.keys("Escape");
  EXPECT_TRUE(t.wait_for("Psalms")) << t.pane();
}

// A printer command that fails tells why on the Printer Error dialog, and a printout to the
// device's own file says where it went.
TEST(Terminal, APrinterFailureGivesItsReasonAndTheDefaultFileItsPlace) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  LongDocumentDisc d(5);
  {
    Tmux t(d.qf("|qf-no-such-printer -d office"));
    d.open_document(t);
    t.keys("F7");
    // The command is gone before it reads (a refused byte) or by the end (the printer check):
    // either dialog gives the shell's reason, without its "sh: 1: ".
    ASSERT_TRUE(t.wait_for("Printer Error!")) << t.pane();
    EXPECT_TRUE(t.wait_for("│    qf-no-such-printer: not found")) << t.pane();
  }
  test::TempFolder data;
  Tmux t("env XDG_DATA_HOME=" + data.path().string() + " " + d.qf(""));
  d.open_document(t);
  t.keys("F7");
  EXPECT_TRUE(t.wait_for("Printed to " + (data.path() / "quillfinder" / "lpt1.txt").string())) << t.pane();
  t.keys("Space");
  for (int i = 0; i < 100 && t.pane().find("Printed to") != std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(t.pane().find("Printed to"), std::string::npos) << t.pane();
  EXPECT_NE(test::read_file(data.path() / "quillfinder" / "lpt1.txt").find("Blessed is the man"), std::string::npos);
}

}  // namespace
}  // namespace qf
