#pragma once
// How a printout is laid out: the heading, the pages of a document, the 80-column parts of a
// table. The layout only computes what to send; a print run sends it and shows its progress.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "search/search_types.h"

namespace qf {

// Formats like sprintf, to at most 1023 characters (a printout's or a copy's line).
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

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

// Where a layout goes, a piece at a time.
class PrintSink {
 public:
  virtual ~PrintSink() = default;
  // Text for the printer; "\n" stands for a line end.
  virtual void text(std::string_view text) = 0;
  // A document's page `number` begins.
  virtual void page(int number) = 0;
  // True once the run is being left (quit or restarted): the layout stops at its next line.
  virtual bool leaving() const = 0;
};

// A document from `body_offset` in pages of 60 lines, the first headed by the banner, the
// heading and the search criteria, the others by the file, date and title.
void lay_out_document(PrintSource& source, const PrintHeading& heading, std::string_view date,
                      std::int32_t body_offset, PrintSink& sink);
// A table in parts of 80 columns up to `width`, each from `body_offset` and headed by the
// heading, the search criteria and the table's title lines.
void lay_out_table(PrintSource& source, const PrintHeading& heading, std::string_view date,
                   std::span<const std::string> title_lines, int width, std::int32_t body_offset, PrintSink& sink);

}  // namespace qf
