#include "disc/disc_dialogs.h"

#include <string>

#include "shell/program.h"
#include "ui/keys.h"
#include "ui/screen.h"

namespace qf {

void wait_any_key(Program& p) {
  if (read_raw_char(p) == 0) read_raw_char(p);
}

void show_not_a_disc_screen(Program& p) {
  fill_area(p, 0, 0, 24, 79, 113);
  put_string(p, 5, 11, "The CD-ROM in your CD-ROM drive in not a Quillfinder disc.", 113);
  put_string(p, 6, 18, "Quillfinder will read not read this CD-ROM.", 113);
  put_string(p, 9, 9, "Please contact your vendor for the correct software for reading", 113);
  put_string(p, 10, 34, "this CD-ROM.", 113);
  put_string(p, 13, 25, "  Press any key to continue.  ", 3);
  wait_any_key(p);
}

void show_cannot_open_file(Program& p, std::string_view path) {
  const std::string line = " Cannot open file: " + std::string(path.substr(0, 25)) + " ";
  put_string(p, 9, (79 - static_cast<int>(line.size())) / 2, line, 79);
  put_string(p, 10, 9, " Possible reasons:  CD-ROM drive not properly installed ", 49);
  put_string(p, 11, 9, " or recognized; config.sys has files= set too low.      ", 49);
  wait_any_key(p);
}

void show_cannot_find_database(Program& p) {
  put_string(p, 8, 20, " Cannot find database. ", 79);
  put_string(p, 10, 12, " Is your CD-ROM drive properly installed? ", 79);
  put_string(p, 11, 12, " Try logging onto that drive to be sure   ", 79);
  put_string(p, 12, 12, "   it can be recognized.                  ", 79);
  put_string(p, 16, 14, "     Quillfinder exiting now..        ", 79);
  put_string(p, 17, 14, " If you need further assistance, dial ", 79);
  put_string(p, 18, 14, " ... or read the Quillfinder README.  ", 79);
  wait_any_key(p);
}

}  // namespace qf
