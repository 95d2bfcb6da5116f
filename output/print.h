#pragma once
// Printing of documents and tables on the configured printer port.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "documents/document_store.h"
#include "platform/clock.h"
#include "search/search_types.h"
#include "ui/keys.h"

namespace qf {

struct Program;

// Prints the document at `path` (a document path of the store) with the database title in its
// header: 0 printed, 1 the document or printer could not be opened or the document could not be
// read to its end, 2 no memory for the header, 3 abandoned. A document that cannot be read is
// reported with the cannot-open-file dialog, a printer that cannot be opened with the printer
// check dialog; the caller redraws.
int print_document(Program& p, std::string_view path, std::string_view database_title);

// Prints the table file at `path` in 80-column parts, headed by the first `title_lines` of the
// table viewer's title lines; each part starts at `body_offset`: 0 printed, -1 the table or the
// printer could not be opened (or the table read), 3 abandoned; failures are reported as for
// documents. `place` says where the table's file is found.
int print_table(Program& p, std::string_view path, int title_lines, int width, std::int32_t body_offset,
                PathPlace place = PathPlace::document);

// Formats like sprintf (at most 1023 characters) and sends the text to the printer a character
// at a time, "\n" as CR LF, with the keyboard and printer-error dialogs of a print run. Returns
// the number of characters formatted. Once the user has quit or restarted the run
// (p.output.leave_code) it prints nothing more.
int printer_print(Program& p, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The printer-not-ready dialog; returns the key that closed it (always Escape).
KeyCode show_printer_check_dialog(Program& p);

// Wrap a print run: Ctrl-C and Ctrl-Break cannot end the program while it lasts.
void install_print_handlers(Program& p);
void remove_print_handlers(Program& p);

// "LPT1", "LPT2", "LPT3" for ports 1-3, "PRN" for any other value.
std::string printer_device_name(int port);
// The 24-character date and time of a printout: "Fri Mar 05 14:07:09 1993".
std::string date_text(const platform::DateTime& t);

// What a print run reads: the document or table, already open.
class PrintSource {
 public:
  virtual ~PrintSource() = default;
  // Positions the source at an offset of the document; false when it cannot.
  virtual bool seek(std::int32_t offset) = 0;
  // One line of at most size - 1 characters, its line end included; false at the end.
  virtual bool read_line(char* buffer, int size) = 0;
  virtual bool at_end() = 0;
  // True when a read failed: the end met was not the document's.
  virtual bool failed() { return false; }
};

// Everything a printout shows besides the document's own lines.
struct PrintHeading {
  std::string_view path;
  std::string_view database_title;
  std::string_view title;   // a document's title; for a table, the document it was opened from
  std::string_view banner;  // the banner line
  const SearchCriteria* criteria = nullptr;  // nullptr: no search criteria
};

// The printing proper, from the opening of the printer to its end, over an open source.
// print_document_from: 0, 1 (printer), 3; print_table_from: 0, -1 (printer), 3.
int print_document_from(Program& p, PrintSource& source, const PrintHeading& heading, std::int32_t body_offset);
int print_table_from(Program& p, PrintSource& source, const PrintHeading& heading,
                     const std::vector<std::string>& title_lines, int width, std::int32_t body_offset);

}  // namespace qf
