// Printouts as PDF pages: what the printer's bytes put on paper (text, form feeds, figures in
// LaserJet raster and Epson bit-image bands), and the file a pdf: device writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "figures/figure_print.h"
#include "platform/headless/headless_platform.h"
#include "platform/host/host_printer.h"
#include "platform/host/pdf_printout.h"
#include "tests/support/command.h"
#include "tests/support/pdf_info.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

using platform::lay_out_printout;
using platform::PrintedPage;

std::string utf8_line(const PrintedPage& page, std::size_t line) {
  std::string out;
  for (char32_t c : page.lines.at(line)) {
    if (c < 0x80) out.push_back(static_cast<char>(c));
    else out += "?";
  }
  return out;
}

// A LaserJet figure: the start of the job, rows of `bytes` bytes, the end of the job.
std::string laserjet(int dpi, int rows, int bytes) {
  std::string s = "\x1b" "E\x1b*t" + std::to_string(dpi) + "R\x1b*r0A";
  for (int r = 0; r < rows; ++r) s += "\x1b*b" + std::to_string(bytes) + "W" + std::string(static_cast<std::size_t>(bytes), r % 2 ? '\xAA' : '\x0F');
  return s + "\x1b*rB\x1b" "E";
}

// An Epson figure: bands of 24 dots at 180 dots an inch, `columns` wide.
std::string epson(int bands, int columns) {
  std::string s = "\x1bU\x01\x1b" "3\x18";
  for (int b = 0; b < bands; ++b) {
    s += "\x1b*\x27";
    s.push_back(static_cast<char>(columns & 0xFF));
    s.push_back(static_cast<char>(columns >> 8));
    for (int c = 0; c < columns; ++c) s += c % 3 ? std::string("\x80\x00\x01", 3) : std::string(3, '\xFF');
    s += "\r\n";
  }
  return s + "\x1b" "3\x1e";
}

TEST(PdfPrintout, TextLandsOnLinesAndColumnsAndEachFormFeedStartsAPage) {
  const auto pages = lay_out_printout("\r\nBanner\r\n  File: X\r\n\fsecond\rSECOND\r\n\tcol8\f");
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(utf8_line(pages[0], 1), "Banner");
  EXPECT_EQ(utf8_line(pages[0], 2), "  File: X");
  // Struck over after a carriage return, the later letters show.
  EXPECT_EQ(utf8_line(pages[1], 0), "SECOND");
  EXPECT_EQ(utf8_line(pages[1], 1), "        col8");
  // Code page 437 characters as Unicode.
  const auto frame = lay_out_printout("\xC9\xCD\xBB\x82");
  ASSERT_EQ(frame.size(), 1u);
  EXPECT_EQ(frame[0].lines[0], U"╔═╗é");
  // Nothing printed after the last form feed makes no page; neither does an empty printout.
  EXPECT_TRUE(lay_out_printout("").empty());
  EXPECT_EQ(lay_out_printout("one\f").size(), 1u);
}

TEST(PdfPrintout, LongLinesWrapAndPagesEndAfterSixtySixLines) {
  std::string text(85, 'a');
  const auto wrapped = lay_out_printout(text);
  ASSERT_EQ(wrapped.size(), 1u);
  EXPECT_EQ(wrapped[0].lines[0].size(), 80u);
  EXPECT_EQ(wrapped[0].lines[1], U"aaaaa");
  std::string many;
  for (int i = 0; i < 70; ++i) many += "line " + std::to_string(i) + "\r\n";
  const auto pages = lay_out_printout(many);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(utf8_line(pages[0], 65), "line 65");
  EXPECT_EQ(utf8_line(pages[1], 0), "line 66");
}

TEST(PdfPrintout, FiguresBecomePicturesOfTheirPrintedSize) {
  struct Case {
    std::string bytes;
    int width, height;
    double dpi;
  };
  const Case cases[] = {
      {laserjet(150, 900, 150), 1200, 900, 150},  // 8 x 6 inches
      {laserjet(300, 40, 300), 2400, 40, 300},
      {epson(45, 1440), 1440, 1080, 180},  // 45 bands make one picture 6 inches high
  };
  for (const Case& c : cases) {
    const auto pages = lay_out_printout(c.bytes);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].pictures.size(), 1u);
    const auto& pic = pages[0].pictures[0];
    EXPECT_EQ(pic.width, c.width);
    EXPECT_EQ(static_cast<int>(pic.rows.size()), c.height);
    EXPECT_EQ(pic.dpi_x, c.dpi);
    EXPECT_EQ(pic.dpi_y, c.dpi);
  }
  // The Epson band's three bytes a column hold rows 0-7, 8-15 and 16-23, top row in bit 7.
  const auto band = lay_out_printout(epson(1, 3));
  const auto& rows = band[0].pictures[0].rows;
  ASSERT_EQ(rows.size(), 24u);
  EXPECT_EQ(rows[0][0], 0xE0);   // all three columns have row 0
  EXPECT_EQ(rows[1][0], 0x80);   // only the first has row 1
  EXPECT_EQ(rows[23][0], 0xE0);  // row 23: the last byte's bit 0 in every column
}

std::string run(const std::string& command) { return test::run_command(command).out; }
bool have_poppler() { return !run("command -v pdfinfo pdftotext pdfimages").empty(); }

int send(platform::HostPrinter& printer, std::string_view bytes) {
  if (!printer.open_job("LPT1")) return -1;
  for (char c : bytes)
    if (int code = printer.put(static_cast<std::uint8_t>(c)); code != 0) return code;
  return printer.close_job();
}

TEST(PdfPrintout, APdfDeviceWritesEveryPrintoutOfTheRunAsPages) {
  if (!have_poppler()) GTEST_SKIP() << "poppler-utils is not installed";
  test::TempFolder data;
  const auto file = data.path() / "printout.pdf";
  platform::PrinterTargets t;
  t.targets["LPT1"] = "pdf:" + file.string();
  platform::HostPrinter printer(t, platform::PAPER_A4);
  EXPECT_EQ(printer.status("LPT1"), platform::PRINTER_READY);
  EXPECT_EQ(send(printer, "\r\nPsalm 23\r\nThe LORD is my shepherd \xC9\xCD\xBB\r\n\fsecond page\r\n\f"), 0);
  EXPECT_EQ(test::pdf_info_field(run("pdfinfo '" + file.string() + "'"), "Pages"), "2");
  EXPECT_EQ(send(printer, laserjet(150, 900, 150)), 0);
  const std::string info = run("pdfinfo '" + file.string() + "'");
  EXPECT_EQ(test::pdf_info_field(info, "Pages"), "3") << info;
  EXPECT_EQ(test::pdf_info_field(info, "Page size"), "595.28 x 841.89 pts (A4)") << info;
  const std::string text = run("pdftotext -layout -f 1 -l 1 '" + file.string() + "' -");
  EXPECT_NE(text.find("The LORD is my shepherd ╔═╗"), std::string::npos) << text;
  EXPECT_NE(run("pdftotext -f 2 -l 2 '" + file.string() + "' -").find("second page"), std::string::npos);
  // The figure on page 3: 1200 x 900 dots at 150 dots an inch, eight inches by six.
  const std::string images = run("pdfimages -list -f 3 -l 3 '" + file.string() + "'");
  EXPECT_NE(images.find(" 1200   900 "), std::string::npos) << images;
  EXPECT_NE(images.find("   150   150 "), std::string::npos) << images;
  // Only the finished file is left in the folder.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(data.path())) entries += e.path() == file ? 1 : 100;
  EXPECT_EQ(entries, 1);
}

// A figure of the demo disc printed to a pdf: device, as each printer type prints it: one page
// holding the picture at its printed size (eight inches by six) and the printer's resolution.
TEST(PdfPrintout, AFigurePrintoutIsAPictureOfItsPrintedSize) {
  if (!have_poppler()) GTEST_SKIP() << "poppler-utils is not installed";
  struct Case {
    int printer_type;
    const char* size;  // dots across and down, as pdfimages lists them
    const char* dpi;
  } cases[] = {
      {PRINTER_HP_LASERJET, " 2400  1800 ", "   300   300 "},
      {PRINTER_NOT_SUPPORTED, " 1200   900 ", "   150   150 "},
      {PRINTER_EPSON_24_PIN, " 1440  1080 ", "   180   180 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printer_type);
    test::TempFolder data;
    const auto file = data.path() / "figure.pdf";
    platform::PrinterTargets t;
    t.targets["LPT1"] = "pdf:" + file.string();
    platform::HostPrinter printer(t, platform::PAPER_A4);
    platform::HeadlessPlatform machine;
    machine.dos.map_drive('D', std::filesystem::path(QF_BINARY_DIR) / "demo-disc", true);
    const FigurePrinter to{machine.dos, printer, [](int, int) {}};
    ASSERT_EQ(print_figure(to, PrinterSettings{static_cast<std::uint16_t>(c.printer_type), 0, 1}, "D:\\QF\\KJFF\\KJFFM.scf"), 0);
    const std::string info = run("pdfinfo '" + file.string() + "'");
    EXPECT_EQ(test::pdf_info_field(info, "Pages"), "1") << info;
    const std::string images = run("pdfimages -list '" + file.string() + "'");
    EXPECT_NE(images.find(c.size), std::string::npos) << images;
    EXPECT_NE(images.find(c.dpi), std::string::npos) << images;
    // Dots were printed: the page, rendered small in grey, is not all white.
    const std::string page = run("pdftoppm -r 20 -gray '" + file.string() + "'");
    const std::size_t body = page.size() > 200 ? 200 : page.size();  // past the PGM header
    EXPECT_NE(std::count_if(page.begin() + static_cast<std::ptrdiff_t>(body), page.end(),
                            [](char v) { return static_cast<unsigned char>(v) < 200; }),
              0);
  }
}

TEST(PdfPrintout, APdfThatCannotBeWrittenIsAPrinterNotReady) {
  test::TempFolder data;
  platform::PrinterTargets t;
  t.targets["LPT1"] = "pdf:" + (data.path() / "missing" / "x.pdf").string();
  t.targets["LPT2"] = "pdf:" + data.path().string();  // a folder
  platform::HostPrinter printer(t);
  EXPECT_EQ(printer.status("LPT1"), platform::PRINTER_IO_ERROR);
  EXPECT_EQ(printer.status("LPT2"), platform::PRINTER_IO_ERROR);
  // A job that cannot be written in the end is reported, and leaves nothing behind.
  EXPECT_NE(send(printer, "text\f"), 0);
  EXPECT_FALSE(std::filesystem::exists(data.path() / "missing"));

  // Without the PDF module a PDF device is not there either, and writes nothing.
  platform::PrinterTargets alone;
  alone.targets["LPT1"] = "pdf:" + (data.path() / "x.pdf").string();
  alone.modules = {data.path()};
  platform::HostPrinter without(alone);
  EXPECT_EQ(without.status("LPT1"), platform::PRINTER_IO_ERROR);
  EXPECT_NE(send(without, "text\f"), 0);
  EXPECT_FALSE(std::filesystem::exists(data.path() / "x.pdf"));
}

}  // namespace
}  // namespace qf
