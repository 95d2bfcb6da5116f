#include "platform/host/pdf_printout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include "format/cp437.h"

namespace qf::platform {

namespace fs = std::filesystem;

namespace {

// The printer's page: 80 columns of 1/10 inch and 66 lines of 1/6 inch.
constexpr int PAGE_COLUMNS = 80;
constexpr int PAGE_LINES = 66;
constexpr double PAGE_HEIGHT_IN = PRINTED_PAGE_HEIGHT_IN;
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

bool write_printout_pdf(PdfWriter& writer, const std::vector<PrintedPage>& pages, const fs::path& file, PaperSize paper,
                        std::string& error, const WriteFaults& faults) {
  // The module draws into memory; a stream's own write errors are seen there (ferror), and the
  // bytes then go to the disk with every step checked.
  char* data = nullptr;
  std::size_t size = 0;
  FILE* out = ::open_memstream(&data, &size);
  if (!out) {
    error = "cannot write " + file.string() + ": out of memory";
    return false;
  }
  const bool drawn = writer.write(pages, paper, out, error);
  const bool flushed = std::fflush(out) == 0 && !std::ferror(out);
  const bool closed = std::fclose(out) == 0;
  const std::string bytes = data ? std::string(data, size) : std::string();
  std::free(data);
  if (!drawn || !flushed || !closed) {
    error = "cannot write " + file.string() + (!drawn && !error.empty() ? ": " + error : std::string());
    return false;
  }
  std::string why;
  if (!write_file_whole(file, bytes, why, faults)) {
    error = "cannot write " + file.string() + ": " + why;
    return false;
  }
  return true;
}

}  // namespace qf::platform
