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

#include <cerrno>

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

// The printout's bytes as the layout takes them: one by one, a look at the next, and runs.
class ByteReader {
 public:
  explicit ByteReader(PrintoutBytes& in) : in_(in) {}
  bool more() { return at_ < end_ || fill(); }
  int peek() { return more() ? static_cast<std::uint8_t>(buffer_[at_]) : -1; }
  std::uint8_t next() { return more() ? static_cast<std::uint8_t>(buffer_[at_++]) : 0; }
  // Up to `n` bytes, fewer at the end.
  std::string take(std::size_t n) {
    std::string out;
    while (out.size() < n && more()) {
      const std::size_t k = std::min(n - out.size(), end_ - at_);
      out.append(buffer_, at_, k);
      at_ += k;
    }
    return out;
  }
  void skip(std::size_t n) {
    while (n > 0 && more()) {
      const std::size_t k = std::min(n, end_ - at_);
      at_ += k;
      n -= k;
    }
  }

 private:
  bool fill() {
    if (done_) return false;
    buffer_.resize(BUFFER);
    end_ = in_.read(buffer_.data(), buffer_.size());
    at_ = 0;
    done_ = end_ == 0;
    return !done_;
  }
  static constexpr std::size_t BUFFER = 64 * 1024;
  PrintoutBytes& in_;
  std::string buffer_;
  std::size_t at_ = 0, end_ = 0;
  bool done_ = false;
};

// Reads the bytes of a printout and puts them on pages as a printer would, handing on each
// sheet as it is done.
class Printout {
 public:
  Printout(PrintoutBytes& bytes, const std::function<void(PrintedPage&&)>& sheet) : in_(bytes), sheet_(sheet) {
    new_page();
  }

  void run() {
    while (in_.more()) {
      const auto b = in_.next();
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
    if (marked_) sheet_(std::move(page_));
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
    sheet_(std::move(page_));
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
      sheet_(std::move(page_));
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
    if (in_.peek() == '+' || in_.peek() == '-') sign = in_.next() == '-' ? -1 : 1;
    for (int c = in_.peek(); (c >= '0' && c <= '9') || c == '.'; c = in_.peek()) {
      if (c != '.' && value < 1000000) value = value * 10 + (c - '0');
      in_.next();
    }
    return sign * value;
  }
  std::uint8_t byte() { return in_.next(); }

  void escape() {
    if (!in_.more()) return;
    const char c = static_cast<char>(in_.next());
    if (c == '*' && in_.more() && (in_.peek() < 0x60 || in_.peek() > 0x7E)) {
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
    if (!in_.more()) return;
    const char group = static_cast<char>(in_.next());
    for (;;) {
      if (!in_.more()) return;
      const int value = number();
      if (!in_.more()) return;
      const char letter = static_cast<char>(in_.next());
      const char upper = static_cast<char>(letter & ~0x20);
      if (family == '*' && group == 't' && upper == 'R') resolution_ = std::max(1, value);
      else if (family == '*' && group == 'r' && upper == 'A') start_raster();
      else if (family == '*' && group == 'r' && (upper == 'B' || upper == 'C')) end_raster();
      else if (family == '*' && group == 'b' && upper == 'W') raster_row(value);
      else if (upper == 'W') in_.skip(static_cast<std::size_t>(std::max(0, value)));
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
    const std::string bytes = in_.take(static_cast<std::size_t>(std::max(0, count)));
    const std::size_t n = bytes.size();
    if (!raster_ || !picture_) start_raster();
    std::vector<std::uint8_t> row(bytes.begin(), bytes.end());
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
    const std::string data = in_.take(need);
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

  ByteReader in_;
  const std::function<void(PrintedPage&&)>& sheet_;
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

void lay_out_printout(PrintoutBytes& bytes, const std::function<void(PrintedPage&&)>& sheet) {
  Printout(bytes, sheet).run();
}

std::vector<PrintedPage> lay_out_printout(std::string_view bytes) {
  class Memory : public PrintoutBytes {
   public:
    explicit Memory(std::string_view b) : b_(b) {}
    std::size_t read(char* into, std::size_t size) override {
      const std::size_t n = std::min(size, b_.size());
      std::memcpy(into, b_.data(), n);
      b_.remove_prefix(n);
      return n;
    }

   private:
    std::string_view b_;
  } memory(bytes);
  std::vector<PrintedPage> pages;
  lay_out_printout(memory, [&pages](PrintedPage&& page) { pages.push_back(std::move(page)); });
  return pages;
}

namespace {

// One printout of the file of printouts, read by its span.
class SpanBytes : public PrintoutBytes {
 public:
  SpanBytes(int fd, PrintoutSpan span) : fd_(fd), at_(span.start), end_(span.end) {}
  std::size_t read(char* into, std::size_t size) override {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, end_ - at_));
    if (want == 0) return 0;
    ssize_t n;
    do n = ::pread(fd_, into, want, static_cast<off_t>(at_));
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
      failed_ = true;
      return 0;
    }
    at_ += static_cast<std::uint64_t>(n);
    return static_cast<std::size_t>(n);
  }
  bool failed() const { return failed_; }

 private:
  int fd_;
  std::uint64_t at_, end_;
  bool failed_ = false;
};

// The PDF's bytes into the working file, gathered into large writes.
class WorkingFileOutput : public PdfOutput {
 public:
  explicit WorkingFileOutput(SafeFile& file) : file_(file) {}
  bool write(const unsigned char* data, std::size_t size) override {
    run_.append(reinterpret_cast<const char*>(data), size);
    return run_.size() < RUN || flush();
  }
  bool flush() {
    const bool ok = file_.write(run_);
    run_.clear();
    return ok;
  }

 private:
  static constexpr std::size_t RUN = 1 << 20;
  SafeFile& file_;
  std::string run_;
};

}  // namespace

bool write_printout_pdf(PdfWriter& writer, int printouts_fd, const std::vector<PrintoutSpan>& printouts,
                        const fs::path& file, PaperSize paper, std::string& error, const WriteFaults& faults) {
  SafeFile out = SafeFile::create(file, faults);
  if (!out) {
    error = "cannot write " + file.string() + ": " + out.error();
    return false;
  }
  WorkingFileOutput bytes(out);
  std::unique_ptr<PdfDocument> pdf = writer.begin(paper, bytes);
  bool read = true;
  for (const PrintoutSpan& span : printouts) {
    SpanBytes printout(printouts_fd, span);
    lay_out_printout(printout, [&pdf](PrintedPage&& page) { pdf->add_page(page); });
    read = read && !printout.failed();
  }
  std::string drawn_error;
  const bool drawn = pdf->finish(drawn_error);
  pdf.reset();
  const bool written = bytes.flush();
  if (!read) {
    error = "cannot write " + file.string() + ": the printouts could not be read back";
    return false;
  }
  if (!drawn) {
    error = "cannot write " + file.string() + (!out.error().empty() ? ": " + out.error() : drawn_error.empty() ? "" : ": " + drawn_error);
    return false;
  }
  if (!written || !out.commit()) {
    error = "cannot write " + file.string() + ": " + out.error();
    return false;
  }
  return true;
}

}  // namespace qf::platform
