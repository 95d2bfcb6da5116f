/*
 * Draws the notices shown when a disc or file cannot be opened, then waits for a key. Fixed text
 * goes straight to set rows and columns. The variable reason passes through add_lines(), which
 * converts it to the screen's character set and breaks it into lines, capped so that they stay
 * within the rows left for them. The dialogs do not restore what they cover.
 */
#include "disc/disc_dialogs.h"

#include <string>
#include <vector>

#include "format/cp437.h"

#include "ui/keys.h"
#include "ui/palette.h"
#include "ui/screen.h"

namespace qf {

void wait_any_key(Screen& p) {
  // An extended key arrives as a zero followed by a second code, which has to be read too.
  if (read_raw_char(p) == 0) read_raw_char(p);
}

namespace {

constexpr int REASON_ROW = 16;
constexpr std::size_t REASON_LINES = 8;  // rows 16 to 23
constexpr std::size_t REASON_WIDTH = 76;

// A message (UTF-8, as the host names files) in the screen's characters.
std::string screen_text(std::string_view utf8) {
  // Yields one byte for each decoded character, so that the size of the result is its width in
  // screen columns.
  std::string text;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    // The mask keeps the payload bits of the lead byte. For C3 A9, n is 2: C3 gives 3, and 3
    // shifted by 6 with 29 hex added gives E9, the letter é.
    auto c = static_cast<char32_t>(n == 1 ? b : b & (0x7F >> n));
    // A sequence cut off at the end of the text is decoded from the bytes there are, without
    // reading past them.
    for (std::size_t k = 1; k < n && i + k < utf8.size(); ++k) c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    // Control characters, like characters the screen's set lacks, come out as '?'.
    const int ch = c < 0x20 ? -1 : platform::utf32_to_cp437(c);
    text.push_back(ch < 0 ? '?' : static_cast<char>(ch));
    i += n;
  }
  return text;
}

// Adds `paragraph` to `lines`, broken at blanks, while there are fewer than `most`.
void add_lines(std::vector<std::string>& lines, std::string_view paragraph, std::size_t width, std::size_t most) {
  const std::string text = screen_text(paragraph);
  std::string_view rest = text;
  // The limit counts lines already present, so paragraphs added in turn share it; an empty
  // paragraph adds none.
  while (!rest.empty() && lines.size() < most) {
    std::size_t cut = rest.size();
    if (cut > width) {
      // The blank may sit at index `width` itself, so a line can be exactly full: "alpha beta
      // gamma" at width 10 breaks after "alpha beta". A word too long for a line is split at the
      // width.
      cut = rest.rfind(' ', width);
      if (cut == std::string_view::npos || cut == 0) cut = width;
    }
    lines.emplace_back(rest.substr(0, cut));
    rest.remove_prefix(cut);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
}

// Where the reason of "Cannot open file" goes: on the rows below the dialog, as its box lines
// run (from column 9, 56 wide, a blank at either end).
constexpr int OPEN_REASON_ROW = 12;
constexpr int OPEN_BOX_COLUMN = 9;
constexpr std::size_t OPEN_BOX_WIDTH = 56;
constexpr std::size_t OPEN_REASON_LINES = 8;  // rows 12 to 19

}  // namespace

std::vector<std::string> reason_lines(std::string_view reason, std::size_t width, std::size_t most) {
  std::vector<std::string> lines;
  add_lines(lines, reason, width, most);
  return lines;
}

void show_not_a_disc_screen(Screen& p, std::string_view reason, const std::vector<std::string>& notes) {
  fill_area(p, 0, 0, 24, 79, BLUE_ON_GREY);
  put_string(p, 5, 11, "The CD-ROM in your CD-ROM drive in not a Quillfinder disc.", BLUE_ON_GREY);
  put_string(p, 6, 18, "Quillfinder will read not read this CD-ROM.", BLUE_ON_GREY);
  put_string(p, 9, 9, "Please contact your vendor for the correct software for reading", BLUE_ON_GREY);
  put_string(p, 10, 34, "this CD-ROM.", BLUE_ON_GREY);
  put_string(p, 13, 25, "  Press any key to continue.  ", CYAN_ON_BLACK);
  // The reason and then each note, each from a line of its own.
  std::vector<std::string> lines;
  add_lines(lines, reason, REASON_WIDTH, REASON_LINES);
  // The notes get only the rows the reason has left; once all eight are used, further notes are
  // dropped.
  for (const std::string& n : notes) add_lines(lines, n, REASON_WIDTH, REASON_LINES);
  int row = REASON_ROW;
  for (const std::string& line : lines) {
    // Centred on 80 columns: a full line of 76 starts at column 2.
    put_string(p, row++, (80 - static_cast<int>(line.size())) / 2, line, BLUE_ON_GREY);
  }
  wait_any_key(p);
}

void show_cannot_open_file(Screen& p, std::string_view path, std::string_view reason) {
  // Only the first 25 characters of the path are shown, which keeps the line to 45 columns at
  // most.
  const std::string line = " Cannot open file: " + std::string(path.substr(0, 25)) + " ";
  put_string(p, 9, (79 - static_cast<int>(line.size())) / 2, line, WHITE_ON_RED);
  put_string(p, 10, 9, " Possible reasons:  CD-ROM drive not properly installed ", BLUE_ON_CYAN);
  put_string(p, 11, 9, " or recognized; config.sys has files= set too low.      ", BLUE_ON_CYAN);
  int row = OPEN_REASON_ROW;
  for (std::string text : reason_lines(reason, OPEN_BOX_WIDTH - 2, OPEN_REASON_LINES)) {
    // Padded to 54, plus a blank at each side, so that every row fills the 56-column box and
    // covers the screen beneath.
    text.resize(OPEN_BOX_WIDTH - 2, ' ');
    put_string(p, row++, OPEN_BOX_COLUMN, " " + text + " ", BLUE_ON_CYAN);
  }
  wait_any_key(p);
}

void show_cannot_find_database(Screen& p, std::string_view reason) {
  put_string(p, 8, 20, " Cannot find database. ", WHITE_ON_RED);
  put_string(p, 10, 12, " Is your CD-ROM drive properly installed? ", WHITE_ON_RED);
  put_string(p, 11, 12, " Try logging onto that drive to be sure   ", WHITE_ON_RED);
  put_string(p, 12, 12, "   it can be recognized.                  ", WHITE_ON_RED);
  // The three rows above the farewell, as wide as the questions.
  constexpr int width = 42;
  int row = 13;
  // At most three lines, on rows 13 to 15, since the farewell starts at row 16. Without a reason
  // those rows keep what they showed.
  for (std::string text : reason_lines(reason, width - 2, 3)) {
    text.resize(width - 2, ' ');
    put_string(p, row++, 12, " " + text + " ", WHITE_ON_RED);
  }
  put_string(p, 16, 14, "     Quillfinder exiting now..        ", WHITE_ON_RED);
  put_string(p, 17, 14, " If you need further assistance, dial ", WHITE_ON_RED);
  put_string(p, 18, 14, " ... or read the Quillfinder README.  ", WHITE_ON_RED);
  wait_any_key(p);
}

}  // namespace qf
