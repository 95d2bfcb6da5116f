#pragma once
// Printouts as the pages of a PDF, as a printer would have put them on paper: text in a
// monospace font, 80 columns and 66 lines to a page, a new page at each form feed; LaserJet
// raster and Epson bit-image figures as pictures at their printed size.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qf::platform {

struct PaperSize {
  double width = 595.28;   // points (A4)
  double height = 841.89;
};
inline constexpr PaperSize PAPER_A4{595.28, 841.89};
inline constexpr PaperSize PAPER_LETTER{612.0, 792.0};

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

// What the bytes of a printout put on paper.
std::vector<PrintedPage> lay_out_printout(std::string_view bytes);

// Gives back the font data that writing PDFs has cached (cairo's and the font configuration's);
// a later PDF loads them again. For the end of a printer's life.
void release_pdf_fonts();

// Writes the pages of the printouts, in order, as one PDF. The file is written beside its
// final name and renamed when complete, so a failed write leaves the old file. False with a
// message when it cannot be written.
bool write_printout_pdf(const std::vector<PrintedPage>& pages, const std::filesystem::path& file, PaperSize paper,
                        std::string& error);

}  // namespace qf::platform
