/*
 * Draws the full-screen and windowed notices around a run, on text rows 0 to 24 and columns 0 to
 * 79. The welcome and exit notices print a message block when one can be read and otherwise draw
 * built-in lines. The publisher's screen and the disclaimer come from files in the root; a missing
 * file skips the notice, and for the disclaimer that counts as acceptance. Some notices wait for a
 * key themselves, while the welcome and exit screens return as soon as they are drawn.
 */
#include "shell/startup_screens.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "disc/disc_dialogs.h"
#include "figures/figure_display.h"
#include "format/disc_texts_format.h"
#include "shell/program.h"
#include "ui/keys.h"
#include "ui/messages.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace qf {

namespace {

constexpr std::string_view VERSION_TEXT = "Version 1.42  February 16, 1993";
// About 1.2 s at the PC timer's 18.2 ticks a second; it times the text screen, not the picture.
constexpr std::uint32_t PUBLISHER_PAUSE_TICKS = 22;
// The publisher's picture stays up to 20 periods of 8 ticks (about 8.8 s), less once a key comes.
constexpr int PUBLISHER_PICTURE_PERIODS = 20;
// The wait is cut this short so that a key ends the picture within about 0.44 s.
constexpr std::uint32_t PUBLISHER_PICTURE_PERIOD_TICKS = 8;

// These 13 lines fill rows 6 to 18 from column 4. Two more would run into the text on row 20, and
// a line over 75 characters would reach the frame at column 79.
constexpr std::array<std::string_view, 13> LICENCE_LINES{{
    "LICENCE",
    "You may use this program to read and search any disc made for it, and",
    "you may copy it and give it to others, whole and unchanged.",
    "",
    "The texts, indexes and pictures on a disc belong to its publisher. The",
    "program lets you read them, print them and copy single documents to",
    "files of your own; what you may do with those copies is the publisher's",
    "to say.",
    "",
    "The program comes as it is, without warranty of any kind: the project",
    "is not liable for any loss that comes from using it or being unable to.",
    "",
    "By pressing Enter you accept these terms.",
}};

// Eleven lines fill rows 7 to 17 exactly, between the box's edges on rows 6 and 18; a twelfth
// would overwrite the bottom edge.
constexpr std::array<std::string_view, 11> EXIT_LINES{{
    "",
    "                     Quillfinder -- Search in Seconds",
    "",
    "              For an authorized dealer near you -- contact:",
    "",
    "                     The Quillfinder project",
    "                     Discs are made with the disc builder that comes",
    "                     with the program; its README tells how.",
    "",
    "                     Help: the README and F1 on every screen. There is",
    "                     no support, fax or bulletin board line.",
}};

// Prints from the cursor onwards, so callers set the cursor first. No line end is added here,
// unlike in the publisher's text.
void write_lines_as_console(Program& p, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) console_print(p, line);
}

}  // namespace

void show_welcome_screen(Program& p) {
  fill_area(p, 0, 0, 24, 79, GREY_ON_BLACK);
  set_cursor(p, 0, 0);
  std::vector<std::string> lines;
  // A block replaces the whole built-in screen, the licence and the key prompts included.
  if (read_message_block(p, MESSAGE_WELCOME, MESSAGE_WELCOME_LINES, lines)) {
    write_lines_as_console(p, lines);
    return;
  }
  draw_box(p, 0, 0, 24, 79, 1, CYAN_ON_BLACK);
  const std::string title = "Welcome to Quillfinder   ( " + std::string(VERSION_TEXT) + " )";
  // The title is 60 characters long, so it starts at column (80 - 60) / 2 = 10; a longer version
  // text moves it left.
  put_string(p, 1, (80 - static_cast<int>(title.size())) / 2, title, YELLOW_ON_BLACK);
  put_string(p, 3, 4, "Quillfinder is written and kept by the Quillfinder project.", WHITE_ON_BLACK);
  put_string(p, 4, 7, "Quillfinder is the project's name for this program.", WHITE_ON_BLACK);
  for (std::size_t i = 0; i < LICENCE_LINES.size(); ++i)
    put_string(p, 6 + static_cast<int>(i), 4, LICENCE_LINES[i], LIGHT_BLUE_ON_BLACK);
  put_string(p, 20, 14, "The Quillfinder project", WHITE_ON_BLACK);
  put_string(p, 21, 14, "Support: the README that comes with the program", WHITE_ON_BLACK);
  put_string(p, 22, 7, "Press the Enter key to Accept the License Agreement and Begin.", YELLOW_ON_BLACK);
  put_string(p, 23, 7, "Press the Escape key to Quit.  Press F1 for Help.", YELLOW_ON_BLACK);
}

void show_extension_missing_dialog(Program& p) {
  open_window(p, WindowId::help);
  // Each of the five lines is padded to 34 characters, so that columns 20 to 53 form one solid red
  // block.
  put_string(p, 15, 20, "    Have you installed MS-CDEX?   ", WHITE_ON_RED);
  put_string(p, 16, 20, "   (Microsoft CD-ROM Extensions)  ", WHITE_ON_RED);
  put_string(p, 17, 20, std::string(34, ' '), WHITE_ON_RED);
  put_string(p, 18, 20, " You need version 2.00 or greater ", WHITE_ON_RED);
  put_string(p, 19, 20, "     to run with Quillfinder.     ", WHITE_ON_RED);
  put_string(p, 22, 25, " ESCAPE back to program ", WHITE_ON_RED);
  while (read_key(p) != KEY_ESCAPE) beep(p);
  close_window(p, WindowId::help);
}

void show_publisher_screen(Program& p) {
  // On a graphics display the publisher's screen is the picture \publish.scf; without one
  // nothing is shown.
  if (p.display.image_mode != 0) {
    // Tested before the display is touched, so that a disc without the picture leaves the screen
    // and its mode as they were.
    if (!p.platform.dos.exists("\\publish.scf")) return;
    show_full_screen_picture(p, p.display, "\\publish.scf");
    // The key is looked for before each delay, so one already waiting skips the wait altogether.
    // It is only looked at here, not taken.
    for (int i = 0; i < PUBLISHER_PICTURE_PERIODS && !key_waiting(p); ++i) delay_ticks(p, PUBLISHER_PICTURE_PERIOD_TICKS);
    // The keys that ended the picture are the picture's: the disclaimer after it does not see them.
    while (key_waiting(p)) read_key(p);
    // Setting the text mode again leaves a blank screen, which the disclaimer comes over.
    return_to_text_mode(p, p.shell.startup_display_mode);
    fill_area(p, 0, 0, 24, 79, GREY_ON_BLACK);
    set_cursor_visible(p, 0);
    return;
  }
  // Only a text display gets here: the graphics branch returns on every path and never falls back
  // to this file.
  platform::File f = platform::File::open(p.platform.dos, "\\publish.txt", "rt");
  if (!f) return;
  fill_area(p, 0, 0, 24, 79, WHITE_ON_BLACK);
  set_cursor(p, 0, 0);
  std::string line;
  for (int i = 0; i < PUBLISHER_LINES && f.gets(line, 4096); ++i) {
    // The line end comes off before the cut and is put back when printing, so a cut line, or a
    // last line without one, still ends properly.
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // Only longer lines are resized, since resizing a shorter one would pad it with null
    // characters.
    if (line.size() > static_cast<std::size_t>(PUBLISHER_WIDTH)) line.resize(PUBLISHER_WIDTH);
    console_print(p, line + "\n");
  }
  f.close();
  set_cursor(p, 0, 0);
  delay_ticks(p, PUBLISHER_PAUSE_TICKS);
}

DisclaimerAnswer show_disclaimer(Program& p) {
  platform::File f = platform::File::open(p.platform.dos, "\\disclaim.txt", "rt");
  if (!f) return DisclaimerAnswer::accepted;
  make_window(p, window_spec(WindowId::disclaimer));
  open_window(p, WindowId::disclaimer);
  std::string line;
  int n = 0;
  while (n < DISCLAIMER_LINES && f.gets(line, 4096)) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (line.size() > static_cast<std::size_t>(DISCLAIMER_WIDTH)) line.resize(DISCLAIMER_WIDTH);
    ++n;
    put_string(p, 3 + n, 11, line, WHITE_ON_BLACK);
  }
  // n is now the number of lines shown, the last on row 3 + n, so one blank row precedes the
  // prompt: 3 lines take rows 4 to 6 and the prompt row 8. An empty file still asks, on row 5.
  put_string(p, 5 + n, 19, " Press RETURN to Accept, ESCAPE to Quit ", WHITE_ON_RED);
  // Stays empty until Enter or Escape, so the loop cannot end without a value to return.
  std::optional<DisclaimerAnswer> answer;
  while (!answer) {
    const KeyCode k = read_key(p);
    if (k == KEY_ENTER)
      answer = DisclaimerAnswer::accepted;
    else if (k == KEY_ESCAPE)
      answer = DisclaimerAnswer::refused;
    else
      beep(p);
  }
  close_window(p, WindowId::disclaimer);
  f.close();
  return *answer;
}

void show_update_notice(Program& p) {
  fill_area(p, 0, 0, 24, 79, BLUE_ON_GREY);
  put_string(p, 5, 10, "It appears that the version of Quillfinder on your CD-ROM disc   ", BLUE_ON_GREY);
  put_string(p, 6, 10, "is more up-to-date than the version you are currently running.   ", BLUE_ON_GREY);
  put_string(p, 8, 10, "Updating this software now may allow you to utilize new features.", BLUE_ON_GREY);
  put_string(p, 9, 10, "To update Quillfinder, exit the program, log onto your CD-ROM    ", BLUE_ON_GREY);
  put_string(p, 10, 10, "drive and type SETUP  .                                          ", BLUE_ON_GREY);
  put_string(p, 13, 25, "  Press any key to continue.  ", CYAN_ON_BLACK);
  // Whichever key comes, no answer is returned: the notice only informs.
  wait_any_key(p);
}

void show_exit_notice(Program& p) {
  fill_area(p, 0, 0, 24, 79, GREY_ON_BLACK);
  std::vector<std::string> lines;
  if (read_message_block(p, MESSAGE_EXIT, MESSAGE_EXIT_LINES, lines)) {
    set_cursor(p, 0, 0);
    write_lines_as_console(p, lines);
  } else {
    draw_box(p, 6, 0, 18, 79, 1, CYAN_ON_BLACK);
    for (std::size_t i = 0; i < EXIT_LINES.size(); ++i) put_string(p, 7 + static_cast<int>(i), 1, EXIT_LINES[i], WHITE_ON_BLACK);
  }
  // Both forms leave the cursor on the bottom row, below the built-in box.
  set_cursor(p, 24, 1);
}

}  // namespace qf
