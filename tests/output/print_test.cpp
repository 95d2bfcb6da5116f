// Printouts of documents and tables: the bytes that reach the printer, page by page, and the
// dialogs of a print run (interrupt, refused byte, printer not ready).
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>

#include "output/print.h"
#include "tests/support/program_fixture.h"

namespace qf {
namespace {

// An open document as the C library reads it: the end shows only once a read has hit it.
class TextSource : public PrintSource {
 public:
  // The text has plain '\n' line ends, as a file read in text mode gives them; the CR of the
  // printout is added on the way to the printer.
  explicit TextSource(std::string text) : text_(std::move(text)) {}
  // An offset equal to the size is accepted and the next read finds nothing: for the 16 characters
  // of "$Title{Nothing}\n", 16 succeeds and 400 fails. A failed seek leaves the position and the
  // end flag as they were; a good one clears the flag, as fseek does.
  bool seek(std::int32_t offset) override {
    if (offset < 0 || offset > static_cast<std::int32_t>(text_.size())) return false;
    pos_ = static_cast<std::size_t>(offset);
    eof_ = false;
    return true;
  }
  // Works like fgets: at most size - 1 characters, stopping after a line end, which stays in the
  // buffer. With a size of 80, a line of 200 characters comes as pieces of 79, 79 and 42. When
  // nothing is left the result is false and the buffer holds an empty string.
  bool read_line(char* buffer, int size) override {
    int n = 0;
    while (n < size - 1) {
      if (pos_ >= text_.size()) {
        // The flag is set only by a read that runs out of text. After "Body\n" has been read
        // at_end() is still false and one more read is needed; a last line without a line end sets
        // it at once, if the buffer has room left.
        eof_ = true;
        break;
      }
      const char c = text_[pos_++];
      buffer[n++] = c;
      if (c == '\n') break;
    }
    buffer[n] = '\0';
    return n > 0;
  }
  bool at_end() override { return eof_; }

 private:
  std::string text_;
  std::size_t pos_ = 0;
  bool eof_ = false;
};

// Turns the expected text, written with plain '\n', into the bytes the printer gets. It puts a CR
// before each '\n' without looking for one already there, so it must be applied just once; form
// feeds pass unchanged.
std::string crlf(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The attribute lets the compiler check the arguments against the format. It stands on a separate
// declaration because GCC does not take it after the parameter list of a definition.
std::string fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* format, ...) {
  // vsnprintf cuts a longer result at 1023 characters without a sign, so very long text is to be
  // joined outside fmt().
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

const std::string BANNER = "    The Example Press            Quillfinder -- Search In Seconds";
// At 23 characters the path is shorter than its field of 28 in the file line, so five blanks
// follow it there.
const std::string PATH = "D:\\QF\\PSAL\\PSALM023.TXT";
const std::string END_OF_TEXT = "\n" + std::string(31, ' ') + "<< End of Text >>\f";

SearchCriteria no_search() { return SearchCriteria{}; }

// The pairs fill the criteria from the first line on and the rest keep their defaults. Nothing
// checks the count, so a caller must not give more pairs than SearchCriteria has lines.
SearchCriteria searched(std::vector<std::pair<QueryOperator, std::string>> lines) {
  SearchCriteria c;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    c.operators[i] = lines[i].first;
    c.lines[i] = lines[i].second;
  }
  return c;
}

// `criteria` is a member because heading() hands out a pointer to it: the fixture must outlive the
// heading, and a test may replace the criteria at any time before the print. One heading serves
// both kinds of printout; its third value is printed after "Title:" for a document and after
// "From:" for a table.
struct PrintFixture : test::ProgramFixture {
  SearchCriteria criteria = searched({{QueryOperator::AND, "shepherd"}});
  PrintHeading heading() const { return {PATH, "Psalms and Hymns", "The Lord is my shepherd", BANNER, &criteria}; }
  PrintRun run() { return {p().screen, p().printer, p().output}; }
  std::string date() { return date_text(machine.clock.now()); }
  // The criteria text must bring its own line ends. "Searched: shepherd\n" is followed by two
  // empty lines, whereas the line for no search has no line end of its own and so is followed by
  // one.
  std::string first_page_header(const std::string& date_text, std::string_view criteria_lines) const {
    return "\n" + BANNER + fmt("\n    File: %-28s%24s%14s%-4d\n\nDataBase: %s\n   Title: %s\n", PATH.c_str(), date_text.c_str(),
                               "Page: ", 1, "Psalms and Hymns", "The Lord is my shepherd") +
           std::string(criteria_lines) + "\n\n";
  }
  // Later pages start with the form feed that ends the page before, and repeat only the file line
  // and the title: no banner, database or criteria. The page number is padded to four places, so
  // the line has trailing blanks.
  std::string continuation(const std::string& date_text, int page) const {
    return fmt("\f\n    File: %-28s%24s%14s%-4d\n   Title: %s\n\n\n", PATH.c_str(), date_text.c_str(), "Page: ", page,
               "The Lord is my shepherd");
  }
  std::string printed(std::string_view device = "LPT1") const { return machine.printer.output(device); }
};

// Both ends are included, and the three digits keep the lines equally long up to 999.
std::string numbered_lines(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += fmt("line %03d\n", i);
  return s;
}

// The weekday is not among the input fields, so it has to be worked out from the date; the leap
// day of 2024 is one of the cases. The last field of the input does not show in the text.
TEST(DateText, DayAndMonthNamesAndFields) {
  const struct {
    platform::DateTime t;
    const char* text;
  } cases[] = {
      {{1993, 3, 5, 14, 7, 9, 0}, "Fri Mar 05 14:07:09 1993"},
      {{1993, 2, 16, 9, 0, 11, 0}, "Tue Feb 16 09:00:11 1993"},
      {{2000, 1, 1, 0, 0, 0, 0}, "Sat Jan 01 00:00:00 2000"},
      {{2024, 2, 29, 23, 59, 59, 99}, "Thu Feb 29 23:59:59 2024"},
      {{2026, 12, 20, 5, 2, 10, 0}, "Sun Dec 20 05:02:10 2026"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(date_text(c.t), c.text);
    // The heads print the date in a field of 24, so a longer text would push the page number to
    // the right.
    EXPECT_EQ(date_text(c.t).size(), 24u);
  }
}

TEST(PrinterDevice, PortNamesTheDevice) {
  EXPECT_EQ(printer_device_name(1), "LPT1");
  EXPECT_EQ(printer_device_name(2), "LPT2");
  EXPECT_EQ(printer_device_name(3), "LPT3");
  EXPECT_EQ(printer_device_name(0), "PRN");
  EXPECT_EQ(printer_device_name(4), "PRN");

  PrintFixture f;
  // Port 4 has no LPT name and falls to PRN. The printout must still be one job, and the job must
  // be closed when the print returns.
  f.p().printer.port = 4;
  TextSource doc("Hello\n");
  EXPECT_EQ(print_document_from(f.run(), doc, f.heading(), 0), PrintResult::printed);
  ASSERT_EQ(f.machine.printer.jobs.size(), 1u);
  EXPECT_EQ(f.machine.printer.jobs[0].device, "PRN");
  EXPECT_TRUE(f.machine.printer.jobs[0].closed);
}

TEST(PrintDocument, FirstPageHeaderBodyAndEndMarkerGoOutWithCrLf) {
  PrintFixture f;
  const std::string header = "$Title{The Lord is my shepherd}\n";
  TextSource doc(header + "The Lord is my shepherd;\nI shall not want.\n");
  const std::string date = f.date();
  // The offset skips the title line: 7 characters of "$Title{", 23 of the title, the brace and the
  // line end make 32, so the body starts at "The Lord is my shepherd;".
  EXPECT_EQ(print_document_from(f.run(), doc, f.heading(), static_cast<std::int32_t>(header.size())), PrintResult::printed);
  const std::string expected = f.first_page_header(date, "Searched: shepherd\n") +
                               "The Lord is my shepherd;\nI shall not want.\n" + END_OF_TEXT;
  EXPECT_EQ(f.printed(), crlf(expected));
  // The file line keeps its field widths: 28 for the path, 24 for the date, 14 for "Page: ".
  EXPECT_NE(f.printed().find("    File: " + PATH + std::string(28 - PATH.size(), ' ') + date + "        Page: 1   \r\n"),
            std::string::npos);
  EXPECT_EQ(date.size(), 24u);
  // The window is gone and Ctrl-C works again.
  EXPECT_FALSE(f.p().ui.window(WindowId::print_progress).open);
  EXPECT_TRUE(f.machine.keyboard.break_enabled);
}

// The first line's operator is not printed, since "Searched:" takes its place. OFF leaves out just
// its own line, while NONE ends the list: "never" is missing although its operator is AND.
TEST(PrintDocument, CriteriaLines) {
  const struct {
    SearchCriteria criteria;
    const char* lines;
  } cases[] = {
      {no_search(), "Searched: No search criteria specified."},
      {searched({{QueryOperator::AND, "lord"},
                 {QueryOperator::AND, "shepherd"},
                 {QueryOperator::OR, "sheep"},
                 {QueryOperator::NOT, "wolf"}}),
       "Searched: lord\n   AND  : shepherd\n    OR  : sheep\n   NOT  : wolf\n"},
      // A line switched off took no part in the search; the lines after it did.
      {searched({{QueryOperator::AND, "lord"},
                 {QueryOperator::OFF, "goat"},
                 {QueryOperator::OR, "sheep"},
                 {QueryOperator::NONE, "later"},
                 {QueryOperator::AND, "never"}}),
       "Searched: lord\n    OR  : sheep\n"},
      {searched({{QueryOperator::AND, std::string(30, 'w')}}), "Searched: wwwwwwwwwwwwwwwwwwwwwwwwwwwwww\n"},
  };
  for (const auto& c : cases) {
    // A new fixture for each case, because the printer keeps what it was sent and the comparison
    // is with its whole output.
    PrintFixture f;
    f.criteria = c.criteria;
    TextSource doc("Body\n");
    const std::string date = f.date();
    print_document_from(f.run(), doc, f.heading(), 0);
    EXPECT_EQ(f.printed(), crlf(f.first_page_header(date, c.lines) + "Body\n" + END_OF_TEXT)) << c.lines;
  }
}

TEST(PrintDocument, EmptyBodyPrintsOnlyTheEndMarker) {
  PrintFixture f;
  TextSource doc("$Title{Nothing}\n");
  // The offset 16 is the very end of the text, so the seek succeeds and the first read gives
  // nothing. The head goes out only when there is a first piece to print, which is why even the
  // banner is missing.
  EXPECT_EQ(print_document_from(f.run(), doc, f.heading(), 16), PrintResult::printed);
  EXPECT_EQ(f.printed(), crlf(END_OF_TEXT));
}

// A body that cannot be reached is not printed as an empty one: no end marker, the sheet is
// ejected.
TEST(PrintDocument, ABodyThatCannotBeReachedGetsNoEndMarker) {
  PrintFixture f;
  TextSource doc("$Title{Nothing}\n");
  // The offset lies beyond the 16 characters of the text, so the seek fails. The form feed is then
  // all the printer gets from the document; the table is checked only for its missing end marker
  // and its closing form feed.
  print_document_from(f.run(), doc, f.heading(), 400);
  EXPECT_EQ(f.printed(), "\f");
  PrintFixture t;
  TextSource table("$Title{Weights}\nrow\n");
  print_table_from(t.run(), table, t.heading(), {}, 10, 400);
  EXPECT_EQ(t.printed().find("<< End of Table >>"), std::string::npos) << t.printed();
  EXPECT_EQ(t.printed().back(), '\f');
}

TEST(PrintDocument, PagesOfSixtyCountedLines) {
  // Page 1 holds 50 pieces less one per operator line; later pages 54.
  const struct {
    SearchCriteria criteria;
    int first_page;
  } cases[] = {
      {no_search(), 50},
      {searched({{QueryOperator::AND, "a"}, {QueryOperator::OR, "b"}, {QueryOperator::AND, "c"}}), 48},
  };
  for (const auto& c : cases) {
    PrintFixture f;
    f.criteria = c.criteria;
    TextSource doc(numbered_lines(1, 130));
    const std::string date = f.date();
    std::string row11;
    // The hook is called for each byte, and false lets the byte through. Here it only watches: row
    // 11 is overwritten every time, so what remains is the row as it stood at the last byte.
    f.machine.printer.refuse = [&](std::uint8_t, std::size_t) {
      row11 = f.row(11);
      return false;
    };
    print_document_from(f.run(), doc, f.heading(), 0);
    const std::string out = f.printed();
    // Page 2 holds 54 lines, so page 3 starts 55 after the last line of page 1. Without a search
    // page 1 ends at 50, page 2 runs from 51 to 104 and page 3 starts at 105; with two operator
    // lines the limits are 48, 49 to 102, and 103. The 130 lines therefore end on page 3.
    const int second = c.first_page + 1, third = c.first_page + 55;
    // The line before the break, the form feed, the new head and the next line must follow each
    // other directly, so a line lost or printed twice at the break is caught.
    EXPECT_NE(out.find(crlf(fmt("line %03d\n", second - 1) + f.continuation(date, 2) + fmt("line %03d\n", second))),
              std::string::npos);
    EXPECT_NE(out.find(crlf(fmt("line %03d\n", third - 1) + f.continuation(date, 3) + fmt("line %03d\n", third))),
              std::string::npos);
    EXPECT_EQ(out.find("Page: 4"), std::string::npos);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\f'), 3);  // two page breaks and the end
    EXPECT_TRUE(out.ends_with(crlf("line 130\n" + END_OF_TEXT)));
    EXPECT_EQ(row11.substr(20, 19), "printing page #3   ");
  }
}

TEST(PrintDocument, LongLinesArePrintedInCountedPiecesOf79) {
  PrintFixture f;
  f.criteria = no_search();
  // Each line of 200 characters makes three pieces: 79, 79 and 42 with the line end.
  std::string text;
  // A letter for each line shows which one the page break falls in. The 20 lines make 60 pieces,
  // so ten are left for page 2 and there is only one break.
  for (int i = 0; i < 20; ++i) text += std::string(199, static_cast<char>('a' + i)) + "\n";
  TextSource doc(text);
  const std::string date = f.date();
  print_document_from(f.run(), doc, f.heading(), 0);
  const std::string out = f.printed();
  // 50 pieces on page 1: 16 lines and two pieces of the 17th.
  const std::string break_at = std::string(79, 'q') + f.continuation(date, 2) + std::string(41, 'q') + "\n";
  // The break falls inside the 17th line, the one of q's: 158 of its characters are on page 1 and
  // 41 on page 2. No line end is put in before the form feed.
  EXPECT_NE(out.find(crlf(break_at)), std::string::npos);
  // Apart from the page break the pieces run on unchanged.
  const std::size_t body = out.find(std::string(10, 'a'));
  // Ten a's in a row do not occur in the head, so they mark the start of the body. The end marker
  // is cut off by its length after conversion, as its line end is two bytes in the output.
  std::string body_text = out.substr(body, out.size() - body - crlf(END_OF_TEXT).size());
  const std::string cont = crlf(f.continuation(date, 2));
  body_text.erase(body_text.find(cont), cont.size());
  EXPECT_EQ(body_text, crlf(text));
}

// A part is 80 columns wide, so column 81 needs a second part. Every row is gone through again for
// it: row 1 gives its "Y", and the two shorter rows give empty lines, so that rows stay level
// between the parts.
TEST(PrintTable, A81ColumnTablePrintsTwoParts) {
  PrintFixture f;
  f.criteria = no_search();
  const std::string head = "$Title{Weights}\n";
  const std::string row1 = std::string(80, 'x') + "Y\n";  // 81 columns
  const std::string row2 = "short\trow\n";                 // a tab becomes a blank
  const std::string row3 = std::string(79, 'z') + "!";     // the last row, without a line end
  TextSource table(head + row1 + row2 + row3);
  const std::vector<std::string> titles{"Table 1: Weights", "  in shekels"};
  const std::string date = f.date();
  EXPECT_EQ(print_table_from(f.run(), table, f.heading(), titles, 81, static_cast<std::int32_t>(head.size()) - 1), PrintResult::printed);
  // Each part has the full head with the banner and the table's titles, and counts with "Part:"
  // where a document has "Page:".
  auto part_header = [&](int part) {
    return "\n" + BANNER +
           fmt("\n    File: %-28s%24s%14s%-4d\n\nDataBase: %s\n    From: %s\n", PATH.c_str(), date.c_str(), "Part: ", part,
               "Psalms and Hymns", "The Lord is my shepherd") +
           "Searched: No search criteria specified.\n\nTable 1: Weights\n  in shekels\n\n";
  };
  const std::string end = "\n" + std::string(31, ' ') + "<< End of Table >>\f";
  // The first read starts on the line end before the first row: an empty line.
  const std::string part1 = part_header(1) + "\n" + std::string(80, 'x') + "\nshort row\n" + std::string(79, 'z') + "\n" + end;
  const std::string part2 = part_header(2) + "\nY\n\n\n" + end;
  EXPECT_EQ(f.printed(), crlf(part1 + part2));
}

// A width of 0 makes no parts, so not even a head is printed. The printer's status is still asked
// first: out of paper brings the dialog that Esc abandons, and with the printer ready the same
// call counts as printed.
TEST(PrintTable, NoWidthPrintsNothingButStillChecksThePrinter) {
  PrintFixture f;
  TextSource table("row\n");
  f.machine.printer.status_byte = platform::PRINTER_OUT_OF_PAPER;
  f.keys("Esc");
  EXPECT_EQ(print_table_from(f.run(), table, f.heading(), {}, 0, 0), PrintResult::abandoned);
  f.machine.printer.status_byte = platform::PRINTER_READY;
  EXPECT_EQ(print_table_from(f.run(), table, f.heading(), {}, 0, 0), PrintResult::printed);
  EXPECT_EQ(f.printed(), "");
}

TEST(PrintRun, NotReadyDialogAbandonsWithThree) {
  for (std::uint8_t status : {platform::PRINTER_TIME_OUT, platform::PRINTER_IO_ERROR, platform::PRINTER_OUT_OF_PAPER}) {
    PrintFixture f;
    // The selected bit is set along with each fault, so a printer that is on line but reports a
    // fault must bring the dialog too.
    f.machine.printer.status_byte = status | platform::PRINTER_SELECTED;
    std::vector<std::string> rows;
    f.machine.keyboard.on_snapshot([&] {
      for (int r = 12; r <= 16; ++r) rows.push_back(f.row(r).substr(15, 40));
    });
    // The "x" is not accepted: it only sounds the tone checked below, and the dialog waits on
    // until Esc. One "@screen" takes the five rows once.
    f.keys("@screen x Esc");
    TextSource doc("Body\n");
    EXPECT_EQ(print_document_from(f.run(), doc, f.heading(), 0), PrintResult::abandoned);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].substr(0, 14), "Printer Error!");
    EXPECT_EQ(rows[1].substr(0, 38), "Please check your printer connection, ");
    EXPECT_EQ(rows[2].substr(0, 35), "   paper supply, and on-line switch");
    EXPECT_EQ(rows[4].substr(0, 32), "Hit ESCape to abort, then re-try");
    // The status is checked before the first byte is sent, so an abandoned run leaves nothing, not
    // even a form feed.
    EXPECT_EQ(f.machine.printer.output("LPT1"), "");
    EXPECT_EQ(f.machine.speaker.tones, (std::vector<platform::Tone>{{200, 1}}));  // for the x
    EXPECT_FALSE(f.p().ui.window(WindowId::print_progress).open);
  }
}

// Keys the user types while the printer takes the byte at `at`: the first is typed ahead, so
// that the next poll of the keyboard sees it; "@screen" steps show the screen at the next read.
void type_while_printing(PrintFixture& f, std::size_t at, std::string script) {
  // The hook is called long after this function has returned, so `at` and `script` are copied into
  // it; `f` is held by reference and has to outlive the print. `done` lives in the hook and keeps
  // the script from being typed again if that position is offered once more.
  f.machine.printer.refuse = [&f, at, script, done = false](std::uint8_t, std::size_t position) mutable {
    if (!done && position == at) {
      done = true;
      f.keys(script);
    }
    return false;
  };
}

TEST(PrintRun, EscapeThenRestartPrintsAgainFromPageOneWithAFreshDate) {
  PrintFixture f;
  f.criteria = no_search();
  TextSource doc(numbered_lines(1, 130));
  const std::string first_date = f.date();
  std::string menu;
  f.machine.keyboard.on_snapshot([&] { menu = f.row(13).substr(15, 9) + f.row(14).substr(15, 8) + f.row(15).substr(15, 5); });
  // Escape on page 3; while the menu waits, time passes.
  bool pressed = false;
  // Once page 3 has begun, "Page: 3" is in the job's bytes for the rest of the run, the second
  // printout included. Without `pressed` the Escape would be typed again at every byte.
  f.machine.printer.refuse = [&](std::uint8_t, std::size_t) {
    if (!pressed && f.machine.printer.jobs.back().bytes.find("Page: 3") != std::string::npos) {
      pressed = true;
      f.keys("@ahead Esc @screen R");
      // The clock is moved in timer ticks, of which there are about 18.2 a second: 2250 ticks are
      // some 124 seconds. The date of the second printout must therefore differ from the first.
      f.machine.clock.advance(18 * 125);  // a little over two minutes
    }
    return false;
  };
  EXPECT_EQ(print_document_from(f.run(), doc, f.heading(), 0), PrintResult::printed);
  EXPECT_EQ(menu, "C)ontinueR)estartQ)uit");
  const std::string second_date = date_text(f.machine.clock.now());
  ASSERT_NE(first_date, second_date);
  const std::string out = f.printed();
  // One job: the partial printout, a form feed, then the whole printout again.
  ASSERT_EQ(f.machine.printer.jobs.size(), 1u);
  const std::string no_criteria = "Searched: No search criteria specified.";
  // The head with the new date marks where the second printout starts. The byte before it must be
  // the form feed that ejects the unfinished sheet.
  const std::size_t again = out.find(crlf(f.first_page_header(second_date, no_criteria)));
  ASSERT_NE(again, std::string::npos);
  EXPECT_EQ(out[again - 1], '\f');
  EXPECT_EQ(out.find(crlf(f.first_page_header(first_date, no_criteria))), 0u);
  EXPECT_NE(out.substr(0, again).find("Page: 3"), std::string::npos);
  EXPECT_EQ(out.substr(again).find(first_date), std::string::npos);
  // The first 50 lines must follow the new head at once, which shows that the document was read
  // again from its start and the page count began anew.
  EXPECT_EQ(out.substr(again).find(crlf(numbered_lines(1, 50))), crlf(f.first_page_header(second_date, no_criteria)).size());
  EXPECT_TRUE(out.ends_with(crlf("line 130\n" + END_OF_TEXT)));
}

// Q and R work in either case. Any other key goes on with the printout, as C does, and so does
// leaving the help opened with F1.
TEST(PrintRun, EscapeMenuKeys) {
  const struct {
    const char* key;
    PrintResult result;
    bool completes;
  } cases[] = {{"Q", PrintResult::abandoned, false}, {"q", PrintResult::abandoned, false},
               {"r", PrintResult::printed, true},    {"C", PrintResult::printed, true},
               {"x", PrintResult::printed, true},    {"F1 Esc", PrintResult::printed, true}};
  // A run without interruption gives the bytes to compare with. It comes from another fixture, so
  // the comparison needs both machines' clocks to show the same time.
  PrintFixture plain;
  plain.criteria = no_search();
  TextSource whole(numbered_lines(1, 10));
  print_document_from(plain.run(), whole, plain.heading(), 0);
  const std::string uninterrupted = plain.printed();
  for (const auto& c : cases) {
    PrintFixture f;
    f.criteria = no_search();
    TextSource doc(numbered_lines(1, 10));
    std::string cleared;
    f.machine.keyboard.on_snapshot([&] { cleared = f.row(13).substr(15, 46) + f.row(15).substr(15, 46); });
    // Byte 200 lies in the head of page 1, in the title line, so the interruption comes before any
    // of the body has gone out.
    type_while_printing(f, 200, std::string("@ahead Esc ") + c.key + " @screen");
    EXPECT_EQ(print_document_from(f.run(), doc, f.heading(), 0), c.result) << c.key;
    const std::string out = f.printed();
    // A restart leaves the broken-off piece, a form feed and then the whole printout, so the
    // comparison is made from the end.
    if (c.key[0] == 'r') {
      EXPECT_EQ(out.substr(out.size() - uninterrupted.size()), uninterrupted);
      EXPECT_EQ(out[out.size() - uninterrupted.size() - 1], '\f');
    } else if (c.completes) {
      EXPECT_EQ(out, uninterrupted) << c.key;
    } else {
      // Quit ejects the sheet: the printout stops where it was, with a form feed.
      EXPECT_EQ(out, uninterrupted.substr(0, out.size() - 1) + "\f") << c.key;
      // The Escape is typed at byte 200, so the bound shows that Quit takes effect within a few
      // bytes and not at the end of the page.
      EXPECT_LT(out.size(), 230u);
    }
  }
}

// A refused byte is first tried again without a word; the menu comes when the second try fails as
// well. C sends the same byte once more, so nothing is lost.
TEST(PrintRun, RefusedByteMenu) {
  const struct {
    const char* key;
    PrintResult result;
    const char* expected_tail;  // what the printout ends with
  } cases[] = {
      {"C", PrintResult::printed, "Body text\r\n"},  // the refused byte goes again
      {"c", PrintResult::printed, "Body text\r\n"},
      {"x", PrintResult::printed, "Body ext\r\n"},   // any other key drops it
      {"F1 Esc", PrintResult::printed, "Body ext\r\n"},  // help, then on without the byte
      {"Q", PrintResult::abandoned, "Body "},            // Quit: no form feed
  };
  for (const auto& c : cases) {
    PrintFixture f;
    f.criteria = no_search();
    TextSource doc("Body text\n");
    std::vector<std::string> screen;
    std::vector<int> attrs;
    f.machine.keyboard.on_snapshot([&] {
      for (int r = 13; r <= 16; ++r) screen.push_back(f.row(r).substr(15, 14));
      attrs.push_back(f.attr(13, 15));
      attrs.push_back(f.attr(15, 15));
    });
    // The 't' of "text" is refused on its first try and on the retry.
    int refusals = 0;
    f.machine.printer.refuse = [&](std::uint8_t byte, std::size_t) {
      // Only the 't' that follows "Body " is refused, so the other t's, in the head and at the end
      // of "text", go through. After two refusals the byte is accepted, which lets the try after C
      // succeed.
      if (byte != 't' || refusals >= 2 || !f.machine.printer.jobs.back().bytes.ends_with("Body ")) return false;
      // The keys are typed at the second refusal, just before the menu reads them. The first
      // "@screen" takes the menu, the second what the screen shows after the key.
      if (++refusals == 2) f.keys(std::string("@screen ") + c.key + " @screen");
      return true;
    };
    EXPECT_EQ(print_document_from(f.run(), doc, f.heading(), 0), c.result) << c.key;
    std::string out = f.printed();
    if (c.result == PrintResult::printed) out = out.substr(0, out.size() - crlf(END_OF_TEXT).size());
    EXPECT_TRUE(out.ends_with(c.expected_tail)) << c.key;
    // The form feed belongs to the end marker, so a printout that is finished ends with one and an
    // abandoned one stops at the last byte taken.
    EXPECT_EQ(f.machine.printer.output("LPT1").ends_with("\f"), c.result == PrintResult::printed) << c.key;
    // A snapshot is four rows. A run that goes on reaches both "@screen" steps and gives eight;
    // Quit ends it before the second and gives four.
    ASSERT_EQ(screen.size(), c.result == PrintResult::printed ? 8u : 4u) << c.key;
    EXPECT_EQ(screen[0], "Printer Error!");
    EXPECT_EQ(screen[2].substr(0, 9), "C)ontinue");
    EXPECT_EQ(screen[3].substr(0, 5), "Q)uit");
    // The high digit of an attribute is the background and the low one the text: 0x74 is red on
    // light grey for the heading, and 3 is cyan on black for the menu.
    EXPECT_EQ(attrs[0], 0x74);
    EXPECT_EQ(attrs[1], 3);
    // Once a key is read the menu is cleared.
    for (std::size_t i = 4; i < screen.size(); ++i) EXPECT_EQ(screen[i], std::string(14, ' ')) << c.key;
  }
}

TEST(PrintRun, CtrlCCannotEndARun) {
  PrintFixture f;
  TextSource doc("Body\n");
  std::vector<bool> during;
  f.machine.printer.refuse = [&](std::uint8_t, std::size_t) {
    during.push_back(f.machine.keyboard.break_enabled);
    return false;
  };
  print_document_from(f.run(), doc, f.heading(), 0);
  // With no byte sent the count below would be zero as well and prove nothing. Ctrl-C must be off
  // at every byte and on again after the run.
  ASSERT_FALSE(during.empty());
  EXPECT_EQ(std::count(during.begin(), during.end(), true), 0);
  EXPECT_TRUE(f.machine.keyboard.break_enabled);
}

TEST(PrintRun, WindowShowsThePathAndHowToInterrupt) {
  PrintFixture f;
  TextSource doc("Body\n");
  std::string row9, row10;
  f.machine.printer.refuse = [&](std::uint8_t, std::size_t) {
    row9 = f.row(9);
    row10 = f.row(10);
    return false;
  };
  print_document_from(f.run(), doc, f.heading(), 0);
  // The width is the 19 characters up to and including the opening quote, the path, and the
  // closing quote.
  EXPECT_EQ(row9.substr(12, 20 + PATH.size()), "Printing out file \"" + PATH + "\"");
  EXPECT_EQ(row10.substr(12, 25), "Press ESCAPE to interrupt");
}

// The printer's reason for a failure stands on a line of its own in both dialogs, white on
// black, a long one cut at its start; the dialog's own lines stay as they were.
TEST(PrintRun, TheDialogsShowThePrintersReason) {
  // Longer than the 53 columns of the reason line, so that it has to be cut; the end, with the
  // file name and the cause, is what stays.
  const std::string long_reason = "/home/someone/a/very/long/folder/name/that/does/not/fit/lpt1.txt: Permission denied";
  {
    PrintFixture f;
    f.machine.printer.status_byte = platform::PRINTER_IO_ERROR | platform::PRINTER_SELECTED;
    f.machine.printer.reason = long_reason;
    std::vector<std::string> rows;
    int attr = 0;
    std::string frame;
    f.machine.keyboard.on_snapshot([&] {
      for (int r = 12; r <= 16; ++r) rows.push_back(f.row(r).substr(15, 53));
      attr = f.attr(15, 15);
      frame = f.row(15).substr(68, 2);
    });
    f.keys("@screen Esc");
    TextSource doc("Body\n");
    EXPECT_EQ(print_document_from(f.run(), doc, f.heading(), 0), PrintResult::abandoned);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].substr(0, 14), "Printer Error!");
    EXPECT_EQ(rows[1].substr(0, 38), "Please check your printer connection, ");
    EXPECT_EQ(rows[3], "..." + long_reason.substr(long_reason.size() - 50));
    EXPECT_EQ(rows[4].substr(0, 32), "Hit ESCape to abort, then re-try");
    EXPECT_EQ(attr, 0x0F);
    EXPECT_EQ(frame, " \xB3") << "the window's frame stays";
  }
  {
    PrintFixture f;
    f.criteria = no_search();
    f.machine.printer.reason = "lp: not found";
    std::vector<std::string> rows;
    int refusals = 0;
    f.machine.keyboard.on_snapshot([&] {
      for (int r = 13; r <= 16; ++r) rows.push_back(f.row(r).substr(15, 14));
    });
    // The very first byte is refused twice, which brings the menu before anything is printed. The
    // Q is typed with the second refusal, so it is not there too early.
    f.machine.printer.refuse = [&](std::uint8_t, std::size_t) {
      if (++refusals == 2) f.keys("@screen Q");
      return refusals <= 2;
    };
    TextSource doc("Body\n");
    EXPECT_EQ(print_document_from(f.run(), doc, f.heading(), 0), PrintResult::abandoned);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "Printer Error!");
    // In this menu the reason stands on row 14, between the heading and "C)ontinue"; in the
    // not-ready dialog it is on row 15.
    EXPECT_EQ(rows[1], "lp: not found ");
    EXPECT_EQ(rows[2], "C)ontinue     ");
  }
}

// A printout that went to a place the user did not choose ends with where it went, until a key.
TEST(PrintRun, APrintoutToTheDefaultFileEndsWithWhereItWent) {
  PrintFixture f;
  f.machine.printer.notice = "Printed to ~/.local/share/quillfinder/lpt1.txt";
  std::string row12, row14;
  f.machine.keyboard.on_snapshot([&] {
    row12 = f.row(12);
    row14 = f.row(14);
  });
  // The keys come once the last byte, the form feed, has gone.
  f.machine.printer.refuse = [&](std::uint8_t byte, std::size_t) {
    // Typed earlier, the keys would be seen by the checks for Escape made while printing. This
    // works because the document is one page long: its only form feed is the last byte, whereas
    // page breaks would set the script off too soon.
    if (byte == '\f') f.keys("@screen x");
    return false;
  };
  TextSource doc("Body\n");
  EXPECT_EQ(print_document_from(f.run(), doc, f.heading(), 0), PrintResult::printed);
  // The text is 46 characters long and starts at column 12. The snapshot is taken before the "x",
  // which then closes the window, as the last check shows.
  EXPECT_EQ(row12.substr(12, 46), "Printed to ~/.local/share/quillfinder/lpt1.txt");
  EXPECT_EQ(row14.substr(12, 13), "Press any key");
  EXPECT_TRUE(f.printed().ends_with("\f"));
  EXPECT_FALSE(f.p().ui.window(WindowId::print_progress).open);
}

}  // namespace
}  // namespace qf
