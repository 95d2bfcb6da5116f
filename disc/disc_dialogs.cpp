/*
 * Draws notices for a disc or file that cannot be used and holds each on screen until a key is
 * pressed. Only the notice for a foreign disc clears the screen first; the others write over what
 * is there.
 */
#include "disc/disc_dialogs.h"

#include <string>

#include "ui/keys.h"
#include "ui/palette.h"
#include "ui/screen.h"

namespace qf {

void wait_any_key(Screen& p) {
  // An extended key arrives as 0 followed by a second code, which is read here too.
  if (read_raw_char(p) == 0) read_raw_char(p);
}

void show_not_a_disc_screen(Screen& p) {
  fill_area(p, 0, 0, 24, 79, BLUE_ON_GREY);
  put_string(p, 5, 11, "The CD-ROM in your CD-ROM drive in not a Quillfinder disc.", BLUE_ON_GREY);
  put_string(p, 6, 18, "Quillfinder will read not read this CD-ROM.", BLUE_ON_GREY);
  put_string(p, 9, 9, "Please contact your vendor for the correct software for reading", BLUE_ON_GREY);
  put_string(p, 10, 34, "this CD-ROM.", BLUE_ON_GREY);
  put_string(p, 13, 25, "  Press any key to continue.  ", CYAN_ON_BLACK);
  wait_any_key(p);
}

void show_cannot_open_file(Screen& p, std::string_view path) {
  // Cut to 25 characters, the line is at most 45 long, so its column below is never less than (79
  // - 45) / 2 = 17.
  const std::string line = " Cannot open file: " + std::string(path.substr(0, 25)) + " ";
  put_string(p, 9, (79 - static_cast<int>(line.size())) / 2, line, WHITE_ON_RED);
  put_string(p, 10, 9, " Possible reasons:  CD-ROM drive not properly installed ", BLUE_ON_CYAN);
  put_string(p, 11, 9, " or recognized; config.sys has files= set too low.      ", BLUE_ON_CYAN);
  wait_any_key(p);
}

// Only shows the text and returns after the key; ending the program is left to the caller.
void show_cannot_find_database(Screen& p) {
  put_string(p, 8, 20, " Cannot find database. ", WHITE_ON_RED);
  put_string(p, 10, 12, " Is your CD-ROM drive properly installed? ", WHITE_ON_RED);
  put_string(p, 11, 12, " Try logging onto that drive to be sure   ", WHITE_ON_RED);
  put_string(p, 12, 12, "   it can be recognized.                  ", WHITE_ON_RED);
  put_string(p, 16, 14, "     Quillfinder exiting now..        ", WHITE_ON_RED);
  put_string(p, 17, 14, " If you need further assistance, dial ", WHITE_ON_RED);
  put_string(p, 18, 14, " ... or read the Quillfinder README.  ", WHITE_ON_RED);
  wait_any_key(p);
}

}  // namespace qf
