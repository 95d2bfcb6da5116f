#include "documents/open_failure.h"

#include <string>

#include "shell/program.h"
#include "ui/keys.h"
#include "ui/screen.h"

namespace qf {

// Written over the current screen; the caller redraws and gives up on the file.
void report_cannot_open(Program& p, std::string_view path) {
  const std::string line = " Cannot open file: " + std::string(path.substr(0, 25)) + " ";
  put_string(p, 9, (79 - static_cast<int>(line.size())) / 2, line, 79);
  put_string(p, 10, 9, " Possible reasons:  CD-ROM drive not properly installed ", 49);
  put_string(p, 11, 9, " or recognized; config.sys has files= set too low.      ", 49);
  read_raw_char(p);
}

}  // namespace qf
