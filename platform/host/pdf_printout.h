#pragma once
// Printouts as the pages of a PDF, as a printer would have put them on paper: text in a
// monospace font, 80 columns and 66 lines to a page, a new page at each form feed; LaserJet
// raster and Epson bit-image figures as pictures at their printed size.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/host_modules.h"
#include "platform/safe_file.h"

namespace qf::platform {

struct PaperSize {
  double width = 595.28;   // points (A4)
  double height = 841.89;
};
inline constexpr PaperSize PAPER_A4{595.28, 841.89};
inline constexpr PaperSize PAPER_LETTER{612.0, 792.0};

// The printer's page that the printout is laid out on, in inches.
inline constexpr double PRINTED_PAGE_WIDTH_IN = 8.0;
inline constexpr double PRINTED_PAGE_HEIGHT_IN = 11.0;

// The paper of the user's locale (LC_PAPER): Letter where that is the locale's paper, else A4.
PaperSize locale_paper();

// A picture on a page: rows of dots, 8 to a byte with the leftmost dot in bit 7.
struct PrintedPicture {
  double top = 0;        // inches below the top of the printer's page
  double dpi_x = 300, dpi_y = 300;
  int width = 0;         // dots
  std::vector<std::vector<std::uint8_t>> rows;
};

// One sheet: 66 lines of text (Unicode) and the pictures printed on it.
struct PrintedPage {
  std::vector<std::u32string> lines;
  std::vector<PrintedPicture> pictures;
};

// The bytes of a printout, read a run at a time: the count read, 0 at their end.
class PrintoutBytes {
 public:
  virtual ~PrintoutBytes() = default;
  virtual std::size_t read(char* into, std::size_t size) = 0;
};

// What the bytes of a printout put on paper, a sheet at a time as each is done.
void lay_out_printout(PrintoutBytes& bytes, const std::function<void(PrintedPage&&)>& sheet);
std::vector<PrintedPage> lay_out_printout(std::string_view bytes);

// Where a PDF goes as it is made.
class PdfOutput {
 public:
  virtual ~PdfOutput() = default;
  virtual bool write(const unsigned char* data, std::size_t size) = 0;
};

// One PDF being made: its pages, in order, then its end.
class PdfDocument {
 public:
  virtual ~PdfDocument() = default;
  virtual void add_page(const PrintedPage& page) = 0;
  // Ends the PDF; false with a message when it could not be made or written.
  virtual bool finish(std::string& error) = 0;
};

// What the PDF module draws with.
class PdfWriter {
 public:
  virtual ~PdfWriter() = default;
  // A PDF on `paper`, its bytes written to `out` as its pages come.
  virtual std::unique_ptr<PdfDocument> begin(PaperSize paper, PdfOutput& out) = 0;
  // Gives back the font data that writing has cached (cairo's and the font configuration's);
  // a later PDF loads them again. For the end of a printer's life.
  virtual void release_fonts() = 0;
};

// The PDF module and its factory.
inline constexpr const char* PDF_MODULE = "qf-pdf-printout.so";
inline constexpr const char* PDF_FACTORY = "qf_open_pdf_writer";
QF_HOST_MODULE_FACTORY PdfWriter* qf_open_pdf_writer();

// Where a printout lies in a file of printouts: its bytes from `start` up to `end`.
struct PrintoutSpan {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

// Writes the printouts that lie in the file open as `printouts_fd`, in order, as one PDF,
// through the one writer: each is laid out and drawn a sheet at a time, and the pages stream to
// the working file, so that neither the printouts nor their pages are held. The old file is
// replaced only by a whole new one. False with a message when it cannot be written.
bool write_printout_pdf(PdfWriter& writer, int printouts_fd, const std::vector<PrintoutSpan>& printouts,
                        const std::filesystem::path& file, PaperSize paper, std::string& error,
                        const WriteFaults& faults = {});

}  // namespace qf::platform
