// Windows keep the screen beneath them; menus and lists move their highlight and hand keys back.
#include <gtest/gtest.h>

#include "tests/support/program_fixture.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace qf {
namespace {

const std::vector<std::string> PORTS{"LPT1:", "LPT2:", "LPT3:"};

TEST(Windows, VerticalMenuIsSizedFromItsNames) {
  test::ProgramFixture f;
  make_vert_menu(f.p(), window_spec(WindowId::port_menu), PORTS, 3);
  const WindowRecord& w = f.p().ui.window(WindowId::port_menu);
  // Three names and two frame rows make five rows, 6 to 10. Five characters, a blank on each side
  // and the frame make nine columns, 47 to 55.
  EXPECT_EQ(w.top, 6);
  EXPECT_EQ(w.bottom, 10);
  EXPECT_EQ(w.left, 47);
  EXPECT_EQ(w.right, 55);
  open_window(f.p(), WindowId::port_menu);
  draw_menu_names(f.p(), WindowId::port_menu);
  EXPECT_EQ(f.row(7).substr(47, 9), "\xB3 LPT1: \xB3");
  EXPECT_EQ(f.row(9).substr(49, 5), "LPT3:");
}

TEST(Windows, CreationErrorsGoToTheConsole) {
  // The corners stand in the order top, left, bottom, right. The range check comes before the
  // order check: 24, 0, 24, 5 has equal rows but reports a range error. Equal rows or equal
  // columns count as backwards, so a window needs at least two of each.
  const struct {
    int number, top, left, bottom, right;
    const char* message;
  } cases[] = {
      {MAX_WINDOWS, 0, 0, 5, 5, "MAKE_WINDOW -- Too many windows!\n"},
      {3, 24, 0, 24, 5, "MAKE_WINDOW -- Range error\n"},
      {3, 0, 78, 5, 79, "MAKE_WINDOW -- Range error\n"},
      {3, 0, 0, 25, 5, "MAKE_WINDOW -- Window won't fit!\n"},
      {3, 5, 0, 5, 9, "MAKE_WINDOW -- Parameters backwards\n"},
      {3, 5, 9, 8, 9, "MAKE_WINDOW -- Parameters backwards\n"},
  };
  for (const auto& c : cases) {
    // A new platform for each case keeps the console output to that case's one message.
    platform::HeadlessPlatform fresh;
    Program p(fresh.platform());
    make_window(p, {static_cast<WindowId>(c.number), c.top, c.left, c.bottom, c.right});
    EXPECT_EQ(fresh.dos.console_output, c.message) << c.top << "," << c.left;
    EXPECT_FALSE(p.ui.window(WindowId::database_list).created);
  }
  platform::HeadlessPlatform fresh;
  Program p(fresh.platform());
  // With 40 characters plus blanks and frame the menu is 44 columns wide, so from column 60 it
  // would run to 103. The three calls share one console, and only the first message ends its line,
  // so the other two run together.
  const std::vector<std::string> wide{std::string(40, 'x')};
  make_vert_menu(p, {.id = static_cast<WindowId>(MAX_MENUS), .top = 0, .left = 0}, wide, 1);
  make_vert_menu(p, {.id = WindowId::print_progress, .top = 0, .left = 60}, wide, 1);
  make_vert_menu(p, {.id = WindowId::print_progress, .top = 25, .left = 0}, wide, 1);
  EXPECT_EQ(fresh.dos.console_output, "MAKE_VERT_MENU -- Too many menus!\nMAKE_VERT_MENU -- Menu won't fitMAKE_VERT_MENU -- Range error");
}

TEST(Windows, OpeningTwiceAndClosingOnceRestoresTheScreen) {
  test::ProgramFixture f;
  // Each row gets its own letter and its own attribute, so a cell put back in the wrong row, or
  // with only its character restored, fails the comparison.
  for (int r = 0; r < 25; ++r) put_string(f.p(), r, 0, std::string(80, static_cast<char>('a' + r)), r);
  const platform::TextMemory before = f.machine.video.text_memory();
  make_window(f.p(), window_spec(WindowId::change_exit_menu));
  open_window(f.p(), WindowId::change_exit_menu);
  put_string(f.p(), 4, 56, "inside", 31);
  // Saving the background again here would store the window itself, and the close below would
  // bring that back instead of the lettered rows.
  open_window(f.p(), WindowId::change_exit_menu);  // redraws, keeps the first background
  EXPECT_EQ(f.row(4).substr(56, 6), "      ");
  close_window(f.p(), WindowId::change_exit_menu);
  EXPECT_EQ(f.machine.video.text_memory(), before);
  close_window(f.p(), WindowId::change_exit_menu);  // not open: nothing happens
  EXPECT_EQ(f.machine.video.text_memory(), before);
}

// Runs the port menu once, in the constructor, and keeps what the tests compare: the returned key,
// the row and the screen. A result of -99 means the script ran out while the menu was still
// waiting for a key; the row holds its last value even then, because run_menu changes it by
// reference.
struct MenuRun {
  test::ProgramFixture f;
  int row = 0;
  KeyCode result = 0;
  MenuRun(std::string_view keys, int start_row = 0) {
    make_vert_menu(f.p(), window_spec(WindowId::port_menu), PORTS, 3);
    open_window(f.p(), WindowId::port_menu);
    f.keys(keys);
    row = start_row;
    try {
      result = run_menu(f.p(), WindowId::port_menu, row);
    } catch (const platform::RunEnded&) {
      result = -99;
    }
  }
  // The names are on rows 7 to 9 and column 48 is the first inside the frame. Gives -1 if no row
  // is highlighted and -2 if more than one is, so a highlight left behind by a move cannot match
  // an expected row.
  int highlighted_row() const {
    int found = -1;
    for (int i = 0; i < 3; ++i)
      if (f.attr(7 + i, 48) == 113) found = found == -1 ? i : -2;
    return found;
  }
};

TEST(Windows, RunMenuMovesWithoutWrapping) {
  const struct {
    const char* keys;
    int start;
    KeyCode result;
    int row;
    int beeps;
  } cases[] = {
      {"Down Down Down Down", 0, -99, 2, 0}, {"Home Up", 2, -99, 0, 0}, {"End Enter", 0, 13, 2, 0},
      {"PgDn", 0, -99, 0, 1},                {"Down p", 0, 'p', 1, 0},  {"Alt-X", 0, 1045, 0, 0},
      {"Left", 1, 1075, 1, 0},               {"Esc", 0, 27, 0, 0},     {"q Right", 0, 1077, 0, 1},
  };
  for (const auto& c : cases) {
    MenuRun m(c.keys, c.start);
    EXPECT_EQ(m.result, c.result) << c.keys;
    EXPECT_EQ(m.row, c.row) << c.keys;
    EXPECT_EQ(m.highlighted_row(), c.row) << c.keys;
    EXPECT_EQ(static_cast<int>(m.f.machine.speaker.tones.size()), c.beeps) << c.keys;
  }
  // Row 3 is one past the last of three names. The empty script tells refusal from waiting: a menu
  // that read a key would end with -99, not -1.
  MenuRun out_of_range("", 3);
  EXPECT_EQ(out_of_range.result, -1);
}

TEST(Windows, RunMenuWithNumLockMovesByKeypad) {
  test::ProgramFixture f;
  f.machine.keyboard.numlock = true;
  make_vert_menu(f.p(), window_spec(WindowId::port_menu), PORTS, 3);
  open_window(f.p(), WindowId::port_menu);
  // With Num Lock on, 2 is Down and 8 is Up: row 0 goes to 1, 2 and back to 1.
  f.keys("2 2 8 Enter");
  int row = 0;
  EXPECT_EQ(run_menu(f.p(), WindowId::port_menu, row), 13);
  EXPECT_EQ(row, 1);
}

TEST(Windows, RunListPassThroughHandsBackClampedMoves) {
  test::ProgramFixture f;
  make_window(f.p(), {WindowId::database_list, 3, 32, 7, 50, FRAME_SINGLE, WHITE_ON_BLUE, WHITE_ON_BLUE, BLUE_ON_GREY});  // three rows
  open_window(f.p(), WindowId::database_list);
  f.keys("Down");
  int row = 2;
  // The highlight is already on the last row, so Down cannot move it and comes back to the caller
  // with the row unchanged.
  EXPECT_EQ(run_list(f.p(), WindowId::database_list, row, 0, UnusedKeys::hand_back, KeypadDigits::move_bar), KEY_DOWN);
  EXPECT_EQ(row, 2);
  f.keys("x");
  // The x moves nothing, so the step from row 2 to row 1 comes from the -1 argument.
  EXPECT_EQ(run_list(f.p(), WindowId::database_list, row, -1, UnusedKeys::hand_back, KeypadDigits::move_bar), 'x');
  EXPECT_EQ(row, 1);
  // When unused keys beep, x sounds the one tone, the first Up reaches row 0 and the other two are
  // swallowed in silence. Home is still handed back, whereas run_menu moves the bar with it.
  f.keys("x Up Up Up Home");
  EXPECT_EQ(run_list(f.p(), WindowId::database_list, row, 0, UnusedKeys::beep, KeypadDigits::move_bar), KEY_HOME);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(f.machine.speaker.tones.size(), 1u);
  // A row limit keeps the highlight on the first rows only.
  f.p().ui.window(WindowId::database_list).row_limit = 2;
  f.keys("Down Down Down Enter");
  row = 0;
  EXPECT_EQ(run_list(f.p(), WindowId::database_list, row, 0, UnusedKeys::beep, KeypadDigits::move_bar), KEY_ENTER);
  EXPECT_EQ(row, 1);
}

// The browser's Find field, and every list once a search has started, take keypad digits as
// typed; elsewhere Num Lock digits move the bar.
TEST(Windows, RunListTranslatesKeypadDigitsOnlyWhenAsked) {
  test::ProgramFixture f;
  f.machine.keyboard.numlock = true;
  make_window(f.p(), {WindowId::database_list, 3, 32, 7, 50, FRAME_SINGLE, WHITE_ON_BLUE, WHITE_ON_BLUE, BLUE_ON_GREY});
  open_window(f.p(), WindowId::database_list);
  int row = 0;
  f.keys("2 Enter");
  EXPECT_EQ(run_list(f.p(), WindowId::database_list, row, 0, UnusedKeys::beep, KeypadDigits::move_bar), KEY_ENTER);
  EXPECT_EQ(row, 1);
  // The row is still 1 from the first call, so the bar had room to move down; that it stays shows
  // the digit was not translated.
  f.keys("2");
  EXPECT_EQ(run_list(f.p(), WindowId::database_list, row, 0, UnusedKeys::hand_back, KeypadDigits::stay_digits), '2');
  EXPECT_EQ(row, 1);
}

TEST(Windows, StatusLine) {
  test::ProgramFixture f;
  // The text is centred: (80 - 60) / 2 = 10, so it fills columns 10 to 69, and the attribute
  // covers the blanks beside it as well.
  show_status_line(f.p(), std::string_view(std::string(60, 'x')), 79);
  EXPECT_EQ(f.ch(24, 9), ' ');
  EXPECT_EQ(f.ch(24, 10), 'x');
  EXPECT_EQ(f.ch(24, 69), 'x');
  EXPECT_EQ(f.attr(24, 0), 79);
  // A text of four characters is not shown at all: the row is blanked with attribute 7 instead of
  // the 79 asked for.
  show_status_line(f.p(), std::string_view("abcd"), 79);
  EXPECT_EQ(f.row(24), std::string(80, ' '));
  EXPECT_EQ(f.attr(24, 5), 7);
  // The string itself is passed, not a view, because the call cuts it in place from 90 characters
  // to the 80 of the row.
  std::string longer(90, 'y');
  show_status_line(f.p(), longer, 79);
  EXPECT_EQ(longer.size(), 80u);
  EXPECT_EQ(f.ch(24, 0), 'y');
}

TEST(Windows, ErrorCodeDialogWaitsForEscape) {
  test::ProgramFixture f;
  make_window(f.p(), window_spec(WindowId::error_code));
  f.keys("a Enter @screen Esc");
  std::vector<std::string> shots;
  // Set before the dialog opens, since that call returns only after Escape; the picture is taken
  // at @screen, after a and Enter have failed to close it.
  f.machine.keyboard.on_snapshot([&] { shots.push_back(f.row(21)); });
  show_error_code_dialog(f.p(), WindowId::error_code, 1);
  EXPECT_EQ(f.machine.speaker.tones.size(), 2u);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].substr(27, 48), "  Contact HBX Technical Support - Error Code 1  ");
  EXPECT_EQ(f.row(21), std::string(80, '\0'));  // closed: the screen beneath is back
}

}  // namespace
}  // namespace qf
