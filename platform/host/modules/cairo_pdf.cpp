// The PDF module: printouts drawn as PDF pages with cairo, their text in the font
// configuration's monospace font.
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <string>

#include "format/utf8.h"
#include "platform/host/pdf_printout.h"

namespace qf::platform {

namespace {

std::string utf8(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) append_utf8(out, c);
  return out;
}

// Cairo calls this for each piece of the file. A false from the output becomes an error status on
// the surface, which finish() reports.
cairo_status_t write_out(void* closure, const unsigned char* data, unsigned int length) {
  return static_cast<PdfOutput*>(closure)->write(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// A picture as a one-bit mask, in cairo's order of bits within a 32-bit word.
cairo_surface_t* picture_mask(const PrintedPicture& pic) {
  const int height = static_cast<int>(pic.rows.size());
  // A picture without width or rows still gets a 1 x 1 surface.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A1, std::max(1, pic.width), std::max(1, height));
  // A failed surface has no pixels to write to. It is returned all the same, and the caller
  // destroys it.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return s;
  // Cairo asks for a flush before its pixels are touched directly and for mark_dirty afterwards.
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < height; ++y) {
    const auto& row = pic.rows[static_cast<std::size_t>(y)];
    auto* words = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < pic.width; ++x) {
      const std::size_t byte = static_cast<std::size_t>(x) / 8;
      // The leftmost dot is the highest bit of a byte: x = 10 tests 0x20 in byte 1. A row shorter
      // than the width is blank to its right.
      if (byte >= row.size() || !(row[byte] & (0x80 >> (x % 8)))) continue;
      // Cairo fills a word from its lowest bit on little-endian machines and from its highest on
      // others: x = 10 is bit 10 or bit 21.
      const std::uint32_t bit = std::endian::native == std::endian::little ? (1u << (x % 32)) : (0x80000000u >> (x % 32));
      words[x / 32] |= bit;
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

void draw_page(cairo_t* cr, const PrintedPage& page, PaperSize paper) {
  // The printer's page fitted on the paper with a quarter-inch margin, never enlarged.
  const double sx = std::min(1.0, (paper.width - 36) / (PRINTED_PAGE_WIDTH_IN * 72));
  const double sy = std::min(1.0, (paper.height - 36) / (PRINTED_PAGE_HEIGHT_IN * 72));
  const double left = (paper.width - PRINTED_PAGE_WIDTH_IN * 72 * sx) / 2;
  const double top = (paper.height - PRINTED_PAGE_HEIGHT_IN * 72 * sy) / 2;

  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_select_font_face(cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  // Measured at size 1 to learn how wide the font is, since "monospace" may be any font.
  cairo_set_font_size(cr, 1);
  cairo_text_extents_t e;
  cairo_text_extents(cr, "0", &e);
  const double advance = e.x_advance > 0 ? e.x_advance : 0.6;
  cairo_matrix_t m;
  // Makes each character 7.2 points wide, ten to the inch, whatever the font: an advance of 0.6
  // gives a horizontal size of 12, with the height kept at 11.
  cairo_matrix_init_scale(&m, 7.2 * sx / advance, 11.0 * sy);
  cairo_set_font_matrix(cr, &m);
  for (std::size_t i = 0; i < page.lines.size(); ++i) {
    std::u32string_view l = page.lines[i];
    while (!l.empty() && l.back() == U' ') l.remove_suffix(1);
    if (l.empty()) continue;
    cairo_move_to(cr, left, top + (static_cast<double>(i) * 12 + 9.5) * sy);
    cairo_show_text(cr, utf8(l).c_str());
  }
  for (const PrintedPicture& pic : page.pictures) {
    // Without this, a size of zero would be a divisor in `fit`.
    if (pic.rows.empty() || pic.width == 0) continue;
    // The picture at its printed size, across the middle of the sheet; smaller only if the
    // paper is.
    const double w = pic.width / pic.dpi_x * 72, h = static_cast<double>(pic.rows.size()) / pic.dpi_y * 72;
    const double y = top + pic.top * 72 * sy;
    const double fit = std::min({1.0, paper.width / w, (paper.height - y) / h});
    cairo_surface_t* mask = picture_mask(pic);
    cairo_save(cr);
    cairo_translate(cr, (paper.width - w * fit) / 2, y);
    // One unit is now one dot of the mask: 600 dots at 120 dpi come out 360 points wide.
    cairo_scale(cr, 72 * fit / pic.dpi_x, 72 * fit / pic.dpi_y);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(mask);
    // Keeps the dots sharp instead of blending neighbours.
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_mask(cr, pattern);
    cairo_pattern_destroy(pattern);
    cairo_restore(cr);
    cairo_surface_destroy(mask);
  }
}

// Each page goes to the output as it is drawn: cairo keeps only what the end of the file needs.
class CairoPdfDocument : public PdfDocument {
 public:
  // The context is made from the surface, so surface_ has to stay declared before cr_. `out` is
  // used until the document has ended and must outlive it.
  CairoPdfDocument(PaperSize paper, PdfOutput& out)
      : paper_(paper), surface_(cairo_pdf_surface_create_for_stream(write_out, &out, paper.width, paper.height)),
        cr_(cairo_create(surface_)) {}
  ~CairoPdfDocument() override { end(); }
  CairoPdfDocument(const CairoPdfDocument&) = delete;
  CairoPdfDocument& operator=(const CairoPdfDocument&) = delete;

  void add_page(const PrintedPage& page) override {
    // Once the document has ended, further pages are ignored.
    if (!cr_) return;
    draw_page(cr_, page, paper_);
    cairo_show_page(cr_);
  }
  bool finish(std::string& error) override {
    const cairo_status_t status = end();
    if (status == CAIRO_STATUS_SUCCESS) return true;
    error = cairo_status_to_string(status);
    return false;
  }

 private:
  // Runs once, from finish() or else from the destructor; later calls return the kept status.
  // Finishing the surface writes the end of the file, so the status is read after that and before
  // the surface is released.
  cairo_status_t end() {
    if (!surface_) return status_;
    cairo_destroy(cr_);
    cr_ = nullptr;
    cairo_surface_finish(surface_);
    status_ = cairo_surface_status(surface_);
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    return status_;
  }

  PaperSize paper_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
  cairo_status_t status_ = CAIRO_STATUS_SUCCESS;
};

class CairoPdfWriter : public PdfWriter {
 public:
  std::unique_ptr<PdfDocument> begin(PaperSize paper, PdfOutput& out) override {
    return std::make_unique<CairoPdfDocument>(paper, out);
  }
  // Cairo's cached fonts hold fontconfig objects, so they go before FcFini. No document may still
  // be open.
  void release_fonts() override {
    cairo_debug_reset_static_data();
    FcFini();
  }
};

}  // namespace

QF_HOST_MODULE_FACTORY PdfWriter* qf_open_pdf_writer() { return new CairoPdfWriter; }

}  // namespace qf::platform
