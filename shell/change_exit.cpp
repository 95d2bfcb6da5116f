/*
 * Runs the menu for changing the disc or drive or ending the program, with the dialogs behind it.
 * run_change_exit_menu reports the choice to its caller as a ChangeExitOutcome and passes on a
 * dialog's outcome unchanged. The shell's exit_requested flag, set by Escape here or already set
 * on entry, leads straight to the exit question. ask_before_closing puts the same question over
 * whatever is on the screen and ends the run with an exception.
 */
#include "shell/change_exit.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "disc/cd_rom.h"
#include "shell/program.h"
#include "ui/help.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace qf {

namespace {

constexpr int EXIT_ROW = 2;
constexpr int CHANGE_DISC_PAUSE_SECONDS = 4;

// The order has to match EXIT_ROW and the choice of dialog by row in run_change_exit_menu.
constexpr std::array<std::string_view, 3> ENTRY_TEXTS{" Change CD-ROM Disc ", " Change CD-ROM Drive", " Exit Quillfinder   "};
// The full inside width: writing these takes the highlight bar away.
constexpr std::array<std::string_view, 3> WIDE_ENTRY_TEXTS{" Change CD-ROM Disc    ", " Change CD-ROM Drive   ",
                                                           " Exit Quillfinder      "};

void write_entries(Program& p, const std::array<std::string_view, 3>& texts) {
  const int fill = p.ui.window(WindowId::change_exit_menu).fill_attr;
  for (int i = 0; i < 3; ++i) put_string(p, 4 + i, 56, texts[static_cast<std::size_t>(i)], fill);
}

// Compared by range because a KeyCode can also be a key that is no character, for which isalpha is
// not defined.
bool is_letter(KeyCode k) { return (k >= 'A' && k <= 'Z') || (k >= 'a' && k <= 'z'); }

}  // namespace

// Enter on the Exit row ends the program at once, while Escape asks first. Escape does so by
// setting exit_requested: the next pass then reads no key and acts as if Enter had been pressed on
// Exit.
ChangeExitOutcome run_change_exit_menu(Program& p) {
  ShellState& s = p.shell;
  open_window(p, WindowId::change_exit_menu);
  write_entries(p, ENTRY_TEXTS);
  int row = 0;
  for (;;) {
    KeyCode k;
    if (s.exit_requested) {
      row = EXIT_ROW;
      k = KEY_ENTER;
    } else {
      k = run_menu(p, WindowId::change_exit_menu, row);
    }
    if (k == KEY_ENTER && row < EXIT_ROW) {
      const ChangeExitOutcome outcome = row == 0 ? change_disc_dialog(p) : change_drive_dialog(p);
      // A restart redraws everything and a cancel reopens the menu; a key that moves the bar
      // elsewhere must not leave the menu on the screen.
      if (outcome.result == ChangeExitResult::key) close_window(p, WindowId::change_exit_menu);
      return outcome;
    }
    if (k == KEY_ENTER) {
      if (!s.exit_requested) return {ChangeExitResult::end_program};
      highlight_menu_row(p, WindowId::change_exit_menu, EXIT_ROW);
      if (confirm_exit(p) == ExitAnswer::yes) {
        close_window(p, WindowId::change_exit_menu);
        return {ChangeExitResult::end_program};
      }
      // Without this a No would be followed by the same question again, as the flag bypasses the
      // menu. The row stays on Exit.
      s.exit_requested = false;
      continue;
    }
    if (k == KEY_ESCAPE) {
      s.exit_requested = true;
      write_entries(p, WIDE_ENTRY_TEXTS);
      continue;
    }
    close_window(p, WindowId::change_exit_menu);
    // Other keys go back to the caller to act on, after the menu is closed.
    return {ChangeExitResult::key, k};
  }
}

ChangeExitOutcome change_disc_dialog(Program& p) {
  draw_box(p, 9, 9, 12, 61, 1, CYAN_ON_BLACK);
  put_string(p, 10, 10, "  Change the disc, hit the Enter key to continue.  ", WHITE_ON_RED);
  put_string(p, 11, 10, "  Use ESCape to cancel, the disc was not changed.  ", WHITE_ON_RED);
  std::optional<ChangeExitOutcome> outcome;
  // Help and ignored mouse codes leave the outcome empty and the dialog open; a key with no use
  // here ends it and is handed on.
  while (!outcome) {
    // A disc dropped on the program's window is in the drive: as Enter.
    const KeyCode k = read_input(p);
    if (is_mouse_code(k) && k != KEY_DISC_DROP) continue;
    if (k == KEY_ENTER || k == KEY_DISC_DROP) {
      // Time for the drive to take the new disc; keys do not shorten it.
      wait_seconds(p, CHANGE_DISC_PAUSE_SECONDS, true);
      outcome = {ChangeExitResult::restart_disc};
    } else if (k == KEY_ESCAPE) {
      outcome = {ChangeExitResult::cancelled};
    } else if (k == KEY_F1) {
      show_help(p, HelpTopic::change_disc);
    } else {
      outcome = {ChangeExitResult::key, k};
    }
  }
  // Wipes to column 79, past the box's right edge at 61.
  fill_area(p, 9, 9, 12, 79, GREY_ON_BLACK);
  return *outcome;
}

// The disc state changes only once is_cd_drive accepts a letter. A rejected one brings a message
// and leaves the earlier drive set, so Escape has nothing to undo.
ChangeExitOutcome change_drive_dialog(Program& p) {
  DiscState& d = p.disc;
  draw_box(p, 9, 9, 12, 61, 1, CYAN_ON_BLACK);
  put_string(p, 10, 10, "  Enter the drive letter of the CD-ROM drive       ", WHITE_ON_BLACK);
  // This part is 38 characters long, so from column 10 the drive letter falls on column 48, where
  // the cursor and the typed letter are put.
  std::string prompt = "  you want Quillfinder to use (A-Z):  ";
  prompt += d.disc_drive_letter;
  prompt += ":           ";
  put_string(p, 11, 10, prompt, WHITE_ON_BLACK);
  put_string(p, 15, 10, "  Use ESCape to cancel, the drive was not changed. ", WHITE_ON_RED);
  set_cursor_visible(p, 1);
  std::optional<ChangeExitOutcome> outcome;
  while (!outcome) {
    set_cursor(p, 11, 48);
    const KeyCode k = read_key(p);
    if (is_letter(k)) {
      const char letter = static_cast<char>(k >= 'a' ? k - 'a' + 'A' : k);
      put_char(p, 11, 48, static_cast<std::uint8_t>(letter), WHITE_ON_BLACK);
      int position = 0;
      if (is_cd_drive(p.disc, letter, position)) {
        d.disc_drive_letter = letter;
        // Counted from A as 0: typing d gives the letter D and the number 3.
        d.disc_drive_number = letter - 'A';
        d.disc_drive_index = position;
        outcome = {ChangeExitResult::restart_disc};
      } else {
        put_string(p, 13, 10, "  Error: Invalid CD-ROM drive letter ", WHITE_ON_RED);
      }
    } else if (k >= '0' && k <= '9') {
      put_char(p, 11, 48, static_cast<std::uint8_t>(k), WHITE_ON_BLACK);
      put_string(p, 13, 10, "  Error: Invalid CD-ROM drive id.   ", WHITE_ON_RED);
    } else if (k == KEY_ESCAPE) {
      outcome = {ChangeExitResult::cancelled};
    } else if (k == KEY_ENTER) {
      // Enter keeps the drive already set and still asks for the restart.
      outcome = {ChangeExitResult::restart_disc};
    } else if (k == KEY_F1) {
      show_help(p, HelpTopic::change_drive);
    } else {
      outcome = {ChangeExitResult::key, k};
    }
  }
  set_cursor_visible(p, 0);
  // Reaches down to row 16 so that the error on row 13 and the hint on row 15, both below the box,
  // go as well.
  fill_area(p, 9, 9, 16, 79, GREY_ON_BLACK);
  return *outcome;
}

// confirm_exit draws over the screen, blanks its box afterwards and moves and hides the cursor, so
// cells, cursor place and shape are copied first and put back after a No. A Yes does not return:
// RunEnded unwinds the callers.
void ask_before_closing(Program& p) {
  platform::Video& video = p.platform.video;
  const platform::TextMemory cells = video.text_memory();
  const int row = video.cursor_row(), column = video.cursor_column();
  const platform::CursorShape shape = video.cursor_shape();
  const ExitAnswer answer = confirm_exit(p);
  if (answer == ExitAnswer::yes) throw platform::RunEnded(platform::RunEnded::Why::closed);
  video.text_memory() = cells;
  set_cursor_shape(p, shape.start, shape.end);
  set_cursor(p, row, column);
}

ExitAnswer confirm_exit(Program& p) {
  draw_box(p, 9, 26, 12, 62, 1, CYAN_ON_BLACK);
  put_string(p, 10, 28, "  Are you sure you want to exit?  ", WHITE_ON_BLACK);
  put_string(p, 11, 28, "  Y/N:                            ", WHITE_ON_BLACK);
  set_cursor_visible(p, 1);
  // Two blanks and "Y/N: " fill seven columns from 28, so the answer stands at 35.
  set_cursor(p, 11, 35);
  std::optional<ExitAnswer> answer;
  int ch = 0;
  // Y, N or Escape ends the wait, Escape counting as No; other keys beep and leave the question
  // up.
  while (!answer) {
    ch = read_raw_char(p);
    if (ch == 0) {
      // An extended key: its scan code is no answer, whatever letter it happens to match.
      read_raw_char(p);
      beep(p);
      continue;
    }
    if (ch >= 'a' && ch <= 'z') ch = ch - 'a' + 'A';
    if (ch == 'Y')
      answer = ExitAnswer::yes;
    else if (ch == 'N' || ch == KEY_ESCAPE)
      answer = ExitAnswer::no;
    else
      beep(p);
  }
  put_char(p, 11, 35, static_cast<std::uint8_t>(ch), WHITE_ON_BLACK);
  set_cursor_visible(p, 0);
  fill_area(p, 9, 26, 12, 62, GREY_ON_BLACK);
  return *answer;
}

}  // namespace qf
