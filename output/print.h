#pragma once
// Printing of documents and tables on the configured printer port.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "documents/document_store.h"
#include "output/document_origin.h"
#include "output/output_state.h"
#include "output/print_layout.h"
#include "search/search_types.h"

namespace qf {

struct Screen;

// What a print run works with: the screen for its progress window and dialogs (and through it
// the keyboard, the clock and the printer devices), the chosen port, and the run's progress.
struct PrintRun {
  Screen& screen;
  const PrinterSettings& settings;
  OutputState& state;
};

// How a printout of a document or a table ended: printed; failed, as the document (or table) or
// the printer could not be opened, or the document could not be read to its end; or abandoned,
// as the user quit it, or the printer was not ready or did not take it.
enum class PrintResult { printed, failed, abandoned };

// Prints the document at `path` (a document path of the store), headed by its database and
// the search that found it. A document that cannot be read is reported with the
// cannot-open-file dialog, a printer that cannot be opened with the printer check dialog; the
// caller redraws.
PrintResult print_document(const PrintRun& run, DocumentStore& store, std::string_view path, const DocumentOrigin& origin);

// A table as the table viewer prints it.
struct TableToPrint {
  std::string_view path;
  PathPlace place = PathPlace::document;  // where the table's file is found
  std::span<const std::string> title_lines;
  int width = 0;                 // its widest line
  std::int32_t body_offset = 0;  // where each part starts
};

// Prints the table in 80-column parts, headed by the document it was opened from and its title
// lines; failures are reported as for documents.
PrintResult print_table(const PrintRun& run, DocumentStore& store, const TableToPrint& table, const DocumentOrigin& origin);

// The printing proper, from the opening of the printer to its end, over an open source. Keys
// are answered meanwhile: Escape offers Continue, Restart and Quit, and a byte the printer
// refuses offers Continue and Quit. Ctrl-C and Ctrl-Break cannot end the program while it lasts.
PrintResult print_document_from(const PrintRun& run, PrintSource& source, const PrintHeading& heading,
                                std::int32_t body_offset);
PrintResult print_table_from(const PrintRun& run, PrintSource& source, const PrintHeading& heading,
                             std::span<const std::string> title_lines, int width, std::int32_t body_offset);

}  // namespace qf
