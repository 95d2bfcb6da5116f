#include "platform/host/pdf_printout.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cairo-pdf.h>
#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/cp437.h"

namespace qf::platform {

namespace fs = std::filesystem;

namespace {

// The printer's page: 80 columns of 1/10 inch and 66 lines of 1/6 inch.
constexpr int PAGE_COLUMNS = 80;
constexpr int PAGE_LINES = 66;
constexpr double PAGE_WIDTH_IN = 8.0;
constexpr double PAGE_HEIGHT_IN = 11.0;
constexpr double LINE_IN = 1.0 / 6.0;

constexpr char ESC = 0x1B;

// Reads the bytes of a printout and puts them on pages as a printer would.
class Printout {
 public:
  explicit Printout(std::string_view bytes) : in_(bytes) { new_page(); }

  std::vector<PrintedPage> run() {
    while (at_ < in_.size()) {
      const auto b = static_cast<std::uint8_t>(in_[at_++]);
      switch (b) {
        case '\r': column_ = 0; break;
        case '\n': line_feed(line_spacing_); break;
        case '\f': form_feed(); break;
        case '\t': column_ = std::min(PAGE_COLUMNS, (column_ / 8 + 1) * 8); break;
        case '\b': column_ = std::max(0, column_ - 1); break;
        case ESC: escape(); break;
        default:
          if (b >= 0x20 && b != 0x7F) put(cp437_codepoints()[b]);
          break;
      }
    }
    if (marked_) pages_.push_back(std::move(page_));
    return std::move(pages_);
  }

 private:
  void new_page() {
    page_ = PrintedPage{};
    page_.lines.assign(PAGE_LINES, std::u32string());
    y_ = 0;
    marked_ = false;
    picture_ = nullptr;
  }
  void form_feed() {
    pages_.push_back(std::move(page_));
    new_page();
    column_ = 0;
  }
  void line_feed(double inches) {
    y_ += inches;
    // A picture goes on below its last band only while the paper has not passed its foot.
    if (picture_ && picture_->top + static_cast<double>(picture_->rows.size()) / picture_->dpi_y + 1e-6 < y_)
      picture_ = nullptr;
    // Past the foot of the sheet the paper moves on to the next one.
    if (y_ > PAGE_HEIGHT_IN - LINE_IN + 1e-6) {
      pages_.push_back(std::move(page_));
      new_page();
    }
  }
  int line() const { return std::clamp(static_cast<int>(std::floor(y_ / LINE_IN + 1e-6)), 0, PAGE_LINES - 1); }

  void put(char32_t c) {
    if (column_ >= PAGE_COLUMNS) {
      // A full line goes on at the start of the next.
      column_ = 0;
      line_feed(LINE_IN);
    }
    std::u32string& l = page_.lines[static_cast<std::size_t>(line())];
    if (l.size() <= static_cast<std::size_t>(column_)) l.resize(static_cast<std::size_t>(column_) + 1, U' ');
    // Struck over, the later character shows; a blank does not erase.
    if (c != U' ') {
      l[static_cast<std::size_t>(column_)] = c;
      marked_ = true;
    }
    ++column_;
  }

  int number() {
    int sign = 1, value = 0;
    if (at_ < in_.size() && (in_[at_] == '+' || in_[at_] == '-')) sign = in_[at_++] == '-' ? -1 : 1;
    while (at_ < in_.size() && ((in_[at_] >= '0' && in_[at_] <= '9') || in_[at_] == '.')) {
      if (in_[at_] != '.' && value < 1000000) value = value * 10 + (in_[at_] - '0');
      ++at_;
    }
    return sign * value;
  }
  std::uint8_t byte() { return at_ < in_.size() ? static_cast<std::uint8_t>(in_[at_++]) : 0; }

  void escape() {
    if (at_ >= in_.size()) return;
    const char c = in_[at_++];
    if (c == '*' && at_ < in_.size() && (in_[at_] < 0x60 || in_[at_] > 0x7E)) {
      bit_image(byte());
      return;
    }
    if (c >= 0x21 && c <= 0x2F) {
      pcl_command(c);
      return;
    }
    switch (c) {
      case 'E':  // printer reset, which ejects a sheet with marks on it
        if (marked_) form_feed();
        resolution_ = 75;
        line_spacing_ = LINE_IN;
        break;
      case '@': line_spacing_ = LINE_IN; break;
      case '2': line_spacing_ = LINE_IN; break;
      case '3': line_spacing_ = byte() / 180.0; break;
      case 'A': line_spacing_ = byte() / 60.0; break;
      case 'J': line_feed(byte() / 180.0); break;
      case 'U': case 'x': case 'k': case 'l': case 'Q': case '!': byte(); break;
      default: break;
    }
  }

  // A parameterised command: ESC, its family, its group, then values each ended by a letter;
  // a lower-case letter goes on with the same group, an upper-case one ends the command.
  void pcl_command(char family) {
    if (at_ >= in_.size()) return;
    const char group = in_[at_++];
    for (;;) {
      if (at_ >= in_.size()) return;
      const int value = number();
      if (at_ >= in_.size()) return;
      const char letter = in_[at_++];
      const char upper = static_cast<char>(letter & ~0x20);
      if (family == '*' && group == 't' && upper == 'R') resolution_ = std::max(1, value);
      else if (family == '*' && group == 'r' && upper == 'A') start_raster();
      else if (family == '*' && group == 'r' && (upper == 'B' || upper == 'C')) end_raster();
      else if (family == '*' && group == 'b' && upper == 'W') raster_row(value);
      else if (upper == 'W') at_ = std::min(in_.size(), at_ + static_cast<std::size_t>(std::max(0, value)));
      if (letter < 'a' || letter > 'z') return;
    }
  }

  void start_raster() {
    page_.pictures.push_back({y_, static_cast<double>(resolution_), static_cast<double>(resolution_), 0, {}});
    picture_ = &page_.pictures.back();
    raster_ = true;
  }
  void end_raster() {
    if (raster_ && picture_) {
      y_ = picture_->top + static_cast<double>(picture_->rows.size()) / picture_->dpi_y;
      if (y_ > PAGE_HEIGHT_IN + 1e-6) y_ = PAGE_HEIGHT_IN;
    }
    raster_ = false;
    picture_ = nullptr;
  }
  void raster_row(int count) {
    const std::size_t n = std::min(in_.size() - at_, static_cast<std::size_t>(std::max(0, count)));
    if (!raster_ || !picture_) start_raster();
    std::vector<std::uint8_t> row(in_.begin() + static_cast<std::ptrdiff_t>(at_), in_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
    at_ += n;
    picture_->width = std::max(picture_->width, static_cast<int>(n * 8));
    picture_->rows.push_back(std::move(row));
    marked_ = true;
  }

  // ESC * m nL nH and the dot columns: 24-dot bands (3 bytes a column) for the 24-pin modes,
  // 8-dot ones otherwise.
  void bit_image(std::uint8_t mode) {
    const int low = byte();
    const int columns = low | (byte() << 8);
    const int bytes_per_column = mode >= 32 ? 3 : 1;
    double dpi_x = 60;
    switch (mode) {
      case 1: case 2: case 33: dpi_x = 120; break;
      case 3: dpi_x = 240; break;
      case 4: dpi_x = 80; break;
      case 6: case 38: dpi_x = 90; break;
      case 39: dpi_x = 180; break;
      case 40: dpi_x = 360; break;
      default: break;
    }
    const double dpi_y = bytes_per_column == 3 ? 180 : 60;
    const int dots = bytes_per_column * 8;
    const std::size_t need = static_cast<std::size_t>(columns) * static_cast<std::size_t>(bytes_per_column);
    const std::string_view data = in_.substr(at_, std::min(need, in_.size() - at_));
    at_ += data.size();
    // A band that follows the last one straight below it makes the same picture taller.
    const bool continues = picture_ && !raster_ && picture_->dpi_x == dpi_x && picture_->dpi_y == dpi_y &&
                           std::abs(picture_->top + static_cast<double>(picture_->rows.size()) / dpi_y - y_) < 1e-6;
    if (!continues) {
      page_.pictures.push_back({y_, dpi_x, dpi_y, 0, {}});
      picture_ = &page_.pictures.back();
    }
    PrintedPicture& pic = *picture_;
    pic.width = std::max(pic.width, columns);
    const std::size_t row_bytes = (static_cast<std::size_t>(pic.width) + 7) / 8;
    for (auto& r : pic.rows) r.resize(row_bytes, 0);
    const std::size_t first = pic.rows.size();
    pic.rows.resize(first + static_cast<std::size_t>(dots), std::vector<std::uint8_t>(row_bytes, 0));
    for (std::size_t i = 0; i < data.size(); ++i) {
      const auto v = static_cast<std::uint8_t>(data[i]);
      const std::size_t col = i / static_cast<std::size_t>(bytes_per_column);
      const std::size_t group = i % static_cast<std::size_t>(bytes_per_column);
      for (std::size_t bit = 0; bit < 8; ++bit) {
        if (!(v & (0x80u >> bit))) continue;
        std::uint8_t& cell = pic.rows[first + group * 8 + bit][col / 8];
        cell = static_cast<std::uint8_t>(cell | (0x80u >> (col % 8)));
      }
    }
    marked_ = true;
  }

  std::string_view in_;
  std::size_t at_ = 0;
  std::vector<PrintedPage> pages_;
  PrintedPage page_;
  PrintedPicture* picture_ = nullptr;  // the picture that the next rows or band extend
  bool raster_ = false;
  bool marked_ = false;  // the sheet has something on it
  int column_ = 0;
  double y_ = 0;  // inches below the top of the sheet
  double line_spacing_ = LINE_IN;
  int resolution_ = 75;
};

std::string utf8(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

cairo_status_t write_to_file(void* closure, const unsigned char* data, unsigned int length) {
  return std::fwrite(data, 1, length, static_cast<FILE*>(closure)) == length ? CAIRO_STATUS_SUCCESS
                                                                             : CAIRO_STATUS_WRITE_ERROR;
}

// A picture as a one-bit mask, in cairo's order of bits within a 32-bit word.
cairo_surface_t* picture_mask(const PrintedPicture& pic) {
  const int height = static_cast<int>(pic.rows.size());
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A1, std::max(1, pic.width), std::max(1, height));
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return s;
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < height; ++y) {
    const auto& row = pic.rows[static_cast<std::size_t>(y)];
    auto* words = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < pic.width; ++x) {
      const std::size_t byte = static_cast<std::size_t>(x) / 8;
      if (byte >= row.size() || !(row[byte] & (0x80 >> (x % 8)))) continue;
      const std::uint32_t bit = std::endian::native == std::endian::little ? (1u << (x % 32)) : (0x80000000u >> (x % 32));
      words[x / 32] |= bit;
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

void draw_page(cairo_t* cr, const PrintedPage& page, PaperSize paper) {
  // The printer's page fitted on the paper with a quarter-inch margin, never enlarged.
  const double sx = std::min(1.0, (paper.width - 36) / (PAGE_WIDTH_IN * 72));
  const double sy = std::min(1.0, (paper.height - 36) / (PAGE_HEIGHT_IN * 72));
  const double left = (paper.width - PAGE_WIDTH_IN * 72 * sx) / 2;
  const double top = (paper.height - PAGE_HEIGHT_IN * 72 * sy) / 2;

  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_select_font_face(cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 1);
  cairo_text_extents_t e;
  cairo_text_extents(cr, "0", &e);
  const double advance = e.x_advance > 0 ? e.x_advance : 0.6;
  cairo_matrix_t m;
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
    if (pic.rows.empty() || pic.width == 0) continue;
    // The picture at its printed size, across the middle of the sheet; smaller only if the
    // paper is.
    const double w = pic.width / pic.dpi_x * 72, h = static_cast<double>(pic.rows.size()) / pic.dpi_y * 72;
    const double y = top + pic.top * 72 * sy;
    const double fit = std::min({1.0, paper.width / w, (paper.height - y) / h});
    cairo_surface_t* mask = picture_mask(pic);
    cairo_save(cr);
    cairo_translate(cr, (paper.width - w * fit) / 2, y);
    cairo_scale(cr, 72 * fit / pic.dpi_x, 72 * fit / pic.dpi_y);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(mask);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_mask(cr, pattern);
    cairo_pattern_destroy(pattern);
    cairo_restore(cr);
    cairo_surface_destroy(mask);
  }
}

}  // namespace

namespace {

// A numeric item of the C library's locale data: it comes back in the place of the string
// pointer, as the first bytes of the pointer's value (the rest is not part of it).
unsigned int locale_word(nl_item item, locale_t loc) {
  const char* value = nl_langinfo_l(item, loc);
  unsigned int word = 0;
  std::memcpy(&word, &value, sizeof word);
  return word;
}

}  // namespace

PaperSize locale_paper() {
  PaperSize paper = PAPER_A4;
  if (locale_t loc = newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(nullptr))) {
    const unsigned int width = locale_word(_NL_PAPER_WIDTH, loc);
    const unsigned int height = locale_word(_NL_PAPER_HEIGHT, loc);
    if (width == 216 && height == 279) paper = PAPER_LETTER;
    freelocale(loc);
  }
  return paper;
}

std::vector<PrintedPage> lay_out_printout(std::string_view bytes) { return Printout(bytes).run(); }

void release_pdf_fonts() {
  cairo_debug_reset_static_data();
  FcFini();
}

bool write_printout_pdf(const std::vector<PrintedPage>& pages, const fs::path& file, PaperSize paper, std::string& error) {
  fs::path dir = file.parent_path();
  if (dir.empty()) dir = ".";
  std::string temp = (dir / ("." + file.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    error = "cannot write in " + dir.string();
    return false;
  }
  FILE* out = ::fdopen(fd, "wb");
  if (!out) {
    ::close(fd);
    ::unlink(temp.c_str());
    error = "cannot write " + temp;
    return false;
  }
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(write_to_file, out, paper.width, paper.height);
  cairo_t* cr = cairo_create(surface);
  for (const PrintedPage& page : pages) {
    draw_page(cr, page, paper);
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  const bool flushed = std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0;
  const bool closed = std::fclose(out) == 0;
  std::error_code ec;
  if (status != CAIRO_STATUS_SUCCESS || !flushed || !closed) {
    error = "cannot write " + file.string() + (status != CAIRO_STATUS_SUCCESS ? std::string(": ") + cairo_status_to_string(status) : "");
    fs::remove(temp, ec);
    return false;
  }
  // A new file gets the permissions a new file of the user's gets.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  fs::permissions(temp, static_cast<fs::perms>(0666 & ~mask), ec);
  fs::rename(temp, file, ec);
  if (ec) {
    error = "cannot write " + file.string() + ": " + ec.message();
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace qf::platform
