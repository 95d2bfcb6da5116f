// Figures on the printer: the shape of each printer's printout, the grey levels and dots, the
// printer bytes against reviewed reference dumps, and print_figure's results and tones.
#include "figures/figure_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "tests/figures/image_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/qfmkdisc/picture.h"

namespace qf {
namespace {

using Bytes = std::vector<std::uint8_t>;
// Entry 255 holds 255 / 4 = 63, the top of the palette's range 0-63, so it maps to grey level 255.
constexpr std::uint8_t WHITE = 255;  // entry i of the test palette is grey i / 4
constexpr std::uint8_t BLACK = 0;

// Gives red, green and blue the same value, so an entry's grey doesn't depend on how the colours
// are weighed. Entry 128 becomes 32, 32, 32.
ImagePalette grey_palette() {
  ImagePalette p{};
  for (std::size_t i = 0; i < 256; ++i) p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = static_cast<std::uint8_t>(i / 4);
  return p;
}

Bytes filled_picture(std::uint8_t colour) { return Bytes(IMAGE_PIXELS, colour); }

// All four bounds are inclusive and nothing is clipped. A right bound of 640 would land on the
// first pixel of the next row, so callers must stay within 0-639 and 0-479.
void paint(Bytes& pixels, int top, int bottom, int left, int right, std::uint8_t colour) {
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) pixels[static_cast<std::size_t>(y * IMAGE_WIDTH + x)] = colour;
  }
}

// White, with a black square at the top left, a mid-grey patch in the middle, the left column
// black in rows 100-199 and the right column black in rows 400-479.
Bytes feature_picture() {
  // The features touch both side edges and the top, where a shifted or wrapped dot would show, and
  // the patch of entry 128 (grey 32 of 63) brings a pattern of dots between none and all.
  Bytes p = filled_picture(WHITE);
  paint(p, 0, 15, 0, 15, BLACK);
  paint(p, 200, 215, 320, 335, 128);
  paint(p, 100, 199, 0, 0, BLACK);
  paint(p, 400, 479, 639, 639, BLACK);
  return p;
}

std::string hex(std::uint8_t b) {
  static const char* digits = "0123456789abcdef";
  return {digits[b >> 4], digits[b & 15]};
}

// Runs of equal groups of `width` bytes: "ffffff*30 000000*1410".
std::string runs(std::string_view bytes, std::size_t width) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size();) {
    // A last group shorter than the width is kept as it is: the loop below only counts whole
    // groups, and the step past the end then stops the outer loop.
    const std::string_view group = bytes.substr(i, width);
    std::size_t n = 1;
    while (i + (n + 1) * width <= bytes.size() && bytes.substr(i + n * width, width) == group) ++n;
    if (!out.empty()) out += ' ';
    for (char c : group) out += hex(static_cast<std::uint8_t>(c));
    if (n > 1) out += "*" + std::to_string(n);
    i += n * width;
  }
  return out;
}

// A printout as readable lines: the commands spelled out, each dot row (or band) as runs of
// bytes, and equal lines in a row gathered as "rows FIRST-LAST".
std::string dump(std::string_view out) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  // Moves on only when the whole of s stands at i, so the branches below can be tried in turn
  // without losing the place.
  auto take = [&](std::string_view s) {
    if (out.substr(i, s.size()) != s) return false;
    i += s.size();
    return true;
  };
  // Gives an empty string where no digit stands, so a caller must check for that before
  // std::stoul, which throws on it.
  auto number = [&]() {
    std::string n;
    while (i < out.size() && std::isdigit(static_cast<unsigned char>(out[i]))) n += out[i++];
    return n;
  };
  // Collected apart from the other lines so that equal neighbours can be merged. A command that
  // follows rows or bands has to flush them first, or its line would come out before theirs.
  std::vector<std::string> units;  // rows or bands
  auto flush_units = [&]() {
    for (std::size_t k = 0; k < units.size();) {
      std::size_t n = 1;
      while (k + n < units.size() && units[k + n] == units[k]) ++n;
      // "units 0-44" stands for a run of equal rows, "unit 45" for one unlike both neighbours.
      // Tests search for this wording, and the count starts again at 0 after each flush.
      lines.push_back((n > 1 ? "units " + std::to_string(k) + "-" + std::to_string(k + n - 1) : "unit " + std::to_string(k)) +
                      ": " + units[k]);
      k += n;
    }
    units.clear();
  };
  while (i < out.size()) {
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // escape \x1B. The same holds for the 3 of ESC 3 below.
    if (take("\x1B" "E")) {
      lines.push_back("ESC E");
    } else if (take("\x1B*t")) {
      const std::string n = number();
      lines.push_back("ESC * t " + n + (take("R") ? " R" : " ?"));
    } else if (take("\x1B*r0A")) {
      lines.push_back("ESC * r 0 A");
    } else if (take("\x1B*rB")) {
      flush_units();
      lines.push_back("ESC * r B");
    } else if (take("\x1B*b")) {
      const std::string n = number();
      // The order matters: the number is converted only once it is known not to be empty, and the
      // row is cut out only once all its bytes are known to be there. On a break, i already stands
      // behind the part that was read.
      if (!take("W") || n.empty() || i + std::stoul(n) > out.size()) break;
      units.push_back("ESC * b " + n + " W " + runs(out.substr(i, std::stoul(n)), 1));
      i += std::stoul(n);
    } else if (take("\x1BU\x01")) {
      lines.push_back("ESC U 01");
    } else if (take("\x1B" "3")) {
      flush_units();
      lines.push_back("ESC 3 " + hex(static_cast<std::uint8_t>(out[i++])));
    } else if (take("\x1B*\x27") && i + 2 <= out.size()) {
      // The column count comes low byte first: A0 05 is 160 + 5 * 256 = 1440. Each column then
      // takes three bytes, one bit for each of the 24 pins.
      const std::size_t columns = static_cast<std::uint8_t>(out[i]) | static_cast<std::size_t>(static_cast<std::uint8_t>(out[i + 1])) << 8;
      i += 2;
      // A band of 1440 columns needs 4320 bytes and two more for its line end.
      if (i + 3 * columns + 2 > out.size()) break;
      std::string band = "ESC * 27 " + std::to_string(columns) + " " + runs(out.substr(i, 3 * columns), 3);
      i += 3 * columns;
      // A wrong line end is written into the band's text instead of stopping the reading, so the
      // dump shows which bands have it.
      band += take("\r\n") ? " CR LF" : " (no CR LF)";
      units.push_back(band);
    } else {
      break;
    }
  }
  // Rows or bands with no command after them are still waiting here, also when the loop broke off
  // early.
  flush_units();
  // Bytes that fit no known command end the dump with their position and at most 32 of them, so an
  // odd printout fails its comparison with a hint of where to look.
  if (i < out.size()) lines.push_back("unreadable from byte " + std::to_string(i) + ": " + runs(out.substr(i, 32), 1));
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// Compares a dump with its reference file in tests/figures/printouts; a new or different dump
// is written to the build folder for review (and into the source tree with
// QF_UPDATE_REFERENCES=1).
void expect_reference(const std::string& name, const std::string& text) {
  const std::filesystem::path reference = std::filesystem::path(QF_SOURCE_DIR) / "tests/figures/printouts" / (name + ".txt");
  std::ifstream in(reference, std::ios::binary);
  // A reference that doesn't exist reads as empty text, so a new printout takes the same path as a
  // changed one.
  std::stringstream expected;
  expected << in.rdbuf();
  if (expected.str() == text) return;
  const std::filesystem::path actual = std::filesystem::path(QF_BINARY_DIR) / "printouts" / (name + ".txt");
  std::filesystem::create_directories(actual.parent_path());
  std::ofstream(actual, std::ios::binary) << text;
  // Setting the variable to any value is enough. The test still fails in that run, and passes from
  // the next one on if the printout stays the same.
  if (std::getenv("QF_UPDATE_REFERENCES") != nullptr) std::ofstream(reference, std::ios::binary) << text;
  ADD_FAILURE() << "the printout differs from " << reference << "; see " << actual;
}

// Each size is the same 8 by 6 inches on paper: 2400 / 300, 1440 / 180 and 1200 / 150 all give 8.
// A row has eight dots to a byte, so 2400 dots take 300 bytes.
TEST(FigurePrint, EachPrinterTypeHasItsResolutionAndSize) {
  struct Case {
    int type;
    bool dot_matrix;
    int resolution, dot_width, dot_height, bytes_per_row;
  } cases[] = {
      {PRINTER_HP_LASERJET, false, 300, 2400, 1800, 300},
      {PRINTER_EPSON_24_PIN, true, 180, 1440, 1080, 180},
      {PRINTER_NOT_SUPPORTED, false, 150, 1200, 900, 150},
      {3, true, 180, 1440, 1080, 180},  // a type read from an odd settings file: bit 0 decides
  };
  for (const Case& c : cases) {
    const PrintJob job = make_print_job(c.type, grey_palette());
    EXPECT_EQ(job.dot_matrix, c.dot_matrix) << c.type;
    EXPECT_EQ(job.resolution, c.resolution) << c.type;
    EXPECT_EQ(job.dot_width, c.dot_width) << c.type;
    EXPECT_EQ(job.dot_height, c.dot_height) << c.type;
    EXPECT_EQ(job.bytes_per_row, c.bytes_per_row) << c.type;
  }
}

// Equal parts of the three colours scale 0-63 to 0-255: 32 * 255 / 63 is 129.5, cut to 129. The
// single colours show that green counts most and blue least.
TEST(FigurePrint, ColoursBecomeGreyLevels) {
  struct Case {
    std::uint8_t r, g, b;
    int grey;
  } cases[] = {
      {63, 63, 63, 255}, {0, 0, 0, 0}, {32, 32, 32, 129},
      {63, 0, 0, 67},    {0, 63, 0, 152}, {0, 0, 63, 12},  // blue weighs 12 parts here
      {70, 70, 70, 255},  // a damaged palette's values above 63 stay white
  };
  for (const Case& c : cases) {
    // Only entry 7 is set, so the expected level must come from the same index of grey_map.
    ImagePalette palette{};
    palette[3 * 7] = c.r;
    palette[3 * 7 + 1] = c.g;
    palette[3 * 7 + 2] = c.b;
    // The braces turn the bytes into int, since a uint8_t would be printed as a character.
    EXPECT_EQ(make_print_job(PRINTER_HP_LASERJET, palette).grey_map[7], c.grey) << int{c.r} << "," << int{c.g} << "," << int{c.b};
  }
}

// The two ends of the grey scale must come out without any pattern: one stray dot would split the
// run of equal bytes or rows that the searched text names.
TEST(FigurePrint, WhiteNeverPrintsAndBlackPrintsEveryDot) {
  for (int type : {PRINTER_HP_LASERJET, PRINTER_EPSON_24_PIN, PRINTER_NOT_SUPPORTED}) {
    const PrintJob job = make_print_job(type, grey_palette());
    const std::string white = dump(figure_printout(job, filled_picture(WHITE)));
    const std::string black = dump(figure_printout(job, filled_picture(BLACK)));
    if (job.dot_matrix) {
      // 1080 dot rows at 24 to a band make 45 bands, 0-44. A set bit is a printed dot, so white is
      // 000000 and black ffffff.
      EXPECT_NE(white.find("units 0-44: ESC * 27 1440 000000*1440 CR LF\n"), std::string::npos) << white;
      EXPECT_NE(black.find("units 0-44: ESC * 27 1440 ffffff*1440 CR LF\n"), std::string::npos) << black;
    } else {
      // Includes the last row number, so the text matches only if all rows are there and alike:
      // "units 0-1799: ESC * b 300 W " at 300 dots per inch.
      const std::string rows = "units 0-" + std::to_string(job.dot_height - 1) + ": ESC * b " +
                               std::to_string(job.bytes_per_row) + " W ";
      EXPECT_NE(white.find(rows + "00*" + std::to_string(job.bytes_per_row) + "\n"), std::string::npos) << white;
      EXPECT_NE(black.find(rows + "ff*" + std::to_string(job.bytes_per_row) + "\n"), std::string::npos) << black;
    }
  }
}

// The last dots of a row take the row's last pixel, never the first pixel of the next row.
TEST(FigurePrint, TheLastDotsOfARowTakeItsLastPixel) {
  // The values fit each dot taking its nearest pixel. At 300 dots per inch a pixel is 3.75 dots
  // wide, so dots 0 and 1 belong to column 0 (c0), while dot 2 lies at 0.53 and goes to column 1.
  // The last dot, 2399, lies at 639.7 and would round to 640, the next row's black first pixel, if
  // it were not held at 639.
  struct Case {
    int type;
    std::string last_unit;  // of a picture white but for its first column
  } cases[] = {
      {PRINTER_HP_LASERJET, "ESC * b 300 W c0 00*299"},
      {PRINTER_NOT_SUPPORTED, "ESC * b 150 W 80 00*149"},
      {PRINTER_EPSON_24_PIN, "ESC * 27 1440 ffffff*2 000000*1438 CR LF"},
  };
  for (const Case& c : cases) {
    Bytes p = filled_picture(WHITE);
    paint(p, 0, 479, 0, 0, BLACK);
    const std::string text = dump(figure_printout(make_print_job(c.type, grey_palette()), p));
    EXPECT_NE(text.find(": " + c.last_unit + "\n"), std::string::npos) << text;
    // The dump writes "unit " only for a row or band unlike its neighbours, so its absence means
    // that no row differs, the last ones included.
    EXPECT_EQ(text.find("unit "), std::string::npos) << "every row alike\n" << text;
  }
}

TEST(FigurePrint, PrintoutsMatchTheirReviewedReferences) {
  const struct {
    const char* name;
    int type;
  } cases[] = {
      {"laserjet_300", PRINTER_HP_LASERJET},
      {"laserjet_150_not_supported", PRINTER_NOT_SUPPORTED},
      {"epson_24_pin", PRINTER_EPSON_24_PIN},
  };
  for (const auto& c : cases) {
    expect_reference(c.name, dump(figure_printout(make_print_job(c.type, grey_palette()), feature_picture())));
  }
}

// A printer device that cannot be opened.
class NoPrinter : public platform::Printer {
 public:
  // Only the failing open_job matters to the test; the other methods are here because the
  // interface asks for them.
  std::uint8_t status(std::string_view) override { return 0; }
  bool open_job(std::string_view) override { return false; }
  int put(std::uint8_t) override { return platform::PRINTER_ERROR_NOT_READY; }
  int close_job() override { return 0; }
};

// Keeps what a print leaves behind: jobs in the headless printer and tones in a list instead of
// sound. The lists grow over several calls of print, so a test that prints twice finds both
// results in them.
struct PrintFixture {
  test::TempFolder disc;
  platform::HeadlessPlatform machine;
  std::vector<platform::Tone> tones;
  PrintFixture() { machine.dos.map_drive('D', disc.path(), true); }
  int print(const PrinterSettings& settings, std::string_view path, platform::Printer* printer = nullptr) {
    // Without a printer of the test's own, the headless one of the machine takes the job. The
    // callback holds this, so the fixture must stay in place while a print runs.
    const FigurePrinter to{machine.dos, printer ? *printer : machine.printer,
                           [this](int f, int t) { tones.push_back({f, t}); }};
    return print_figure(to, settings, path);
  }
};

TEST(FigurePrint, PlainAndCompressedPicturesPrintTheSameBytes) {
  PrintFixture f;
  qfmkdisc::Figure figure;
  figure.pixels = feature_picture();
  const ImagePalette palette = grey_palette();
  // Both files need the same palette for their printouts to match, as the dots depend on the grey
  // of each entry.
  std::copy(palette.begin(), palette.end(), figure.palette.begin());
  const std::string compressed = qfmkdisc::scf_bytes(figure);
  // The packed file must really be marked as compressed, or the test would compare two plain
  // pictures.
  ASSERT_EQ(static_cast<unsigned char>(compressed[9]), 0x80);
  f.disc.write("QF/0000/PACKED.SCF", compressed);
  f.disc.write("QF/0000/PLAIN.SCF", test::plain_image(figure.pixels));
  // The last value picks the port: 2 opens LPT2, as checked below.
  const PrinterSettings epson{PRINTER_EPSON_24_PIN, 0, 2};
  EXPECT_EQ(f.print(epson, "D:\\QF\\0000\\PACKED.SCF"), 0);
  EXPECT_EQ(f.print(epson, "D:\\QF\\0000\\PLAIN.SCF"), 0);
  // A picture opened by the caller, as a package member is.
  const FigurePrinter to{f.machine.dos, f.machine.printer, [](int, int) {}};
  EXPECT_EQ(print_figure(to, epson, ImageDecoder(std::make_unique<ImageBytes>(compressed))), 0);
  ASSERT_EQ(f.machine.printer.jobs.size(), 3u);
  EXPECT_EQ(f.machine.printer.jobs[2].bytes, f.machine.printer.jobs[0].bytes);
  EXPECT_EQ(f.machine.printer.jobs[0].device, "LPT2");
  EXPECT_TRUE(f.machine.printer.jobs[0].closed);
  EXPECT_EQ(f.machine.printer.jobs[0].bytes, f.machine.printer.jobs[1].bytes);
  // Ties print_figure to figure_printout: the device gets those bytes and nothing before or after
  // them.
  EXPECT_EQ(f.machine.printer.jobs[0].bytes, figure_printout(make_print_job(PRINTER_EPSON_24_PIN, palette), figure.pixels));
  const std::vector<platform::Tone> one_print{{880, 1}, {880, 1}, {440, 1}, {880, 1}};
  // Only the first four tones are compared, because the second print added its own to the same
  // list. The third print has a callback that records nothing.
  EXPECT_EQ(std::vector<platform::Tone>(f.tones.begin(), f.tones.begin() + 4), one_print);
}

TEST(FigurePrint, PicturesOrPrintersThatCannotBeUsedSendNothing) {
  PrintFixture f;
  f.disc.write("QF/0000/GOOD.SCF", test::plain_image(filled_picture(WHITE)));
  f.disc.write("QF/0000/CUT.SCF", test::plain_image(Bytes(5000, WHITE)));
  // The two zero bytes after the compressed head give a tree of no words, which the decoder turns
  // down.
  f.disc.write("QF/0000/BADTREE.SCF", test::image_head(true) + std::string(2, '\0'));
  NoPrinter none;
  const PrinterSettings laser{PRINTER_HP_LASERJET, 0, 1};
  EXPECT_EQ(f.print(laser, "D:\\QF\\0000\\MISSING.SCF"), FIGURE_PRINT_NO_PICTURE);
  EXPECT_EQ(f.print(laser, "D:\\QF\\0000\\CUT.SCF"), FIGURE_PRINT_NO_PICTURE);
  EXPECT_EQ(f.print(laser, "D:\\QF\\0000\\BADTREE.SCF"), FIGURE_PRINT_NO_PICTURE);
  EXPECT_EQ(f.print(laser, "D:\\QF\\0000\\GOOD.SCF", &none), FIGURE_PRINT_NO_PRINTER);
  const FigurePrinter to{f.machine.dos, f.machine.printer, [&f](int fr, int t) { f.tones.push_back({fr, t}); }};
  EXPECT_EQ(print_figure(to, laser, ImageDecoder()), FIGURE_PRINT_NO_PICTURE);
  ImageDecoder started(std::make_unique<ImageBytes>(test::plain_image(filled_picture(WHITE))));
  std::array<std::uint8_t, IMAGE_WIDTH> row{};
  // Takes one row away, so what is left is no longer a whole picture.
  started.next_row(row);
  EXPECT_EQ(print_figure(to, laser, std::move(started)), FIGURE_PRINT_NO_PICTURE) << "a picture already partly read";
  // The cut picture leaves no job either, so the picture has to be decoded to its end before the
  // printer is opened. The first tone waits for an opened job too, as the printer that can't be
  // opened stays silent.
  EXPECT_TRUE(f.machine.printer.jobs.empty());
  EXPECT_TRUE(f.tones.empty());
}

// Why a picture was not printed, for the figure screen to say: a picture cut short, or whose
// file cannot be read, says so; a damaged or missing one has nothing to add to the error.
TEST(FigurePrint, APictureThatCannotBeReadWholeSaysWhy) {
  const std::string good = test::plain_image(filled_picture(WHITE));
  // A file whose reads fail after its header.
  class FailingFile : public ImageSource {
   public:
    explicit FailingFile(std::string bytes) : bytes_(std::move(bytes)) {}
    std::size_t read(std::uint8_t* buffer, std::size_t count) override {
      if (at_ >= IMAGE_DATA_OFFSET) return 0;
      // Hands out bytes up to IMAGE_DATA_OFFSET and no further, however much is asked for, so the
      // header and palette arrive whole and the first read of pixels gets 0 bytes.
      const std::size_t n = bytes_.copy(reinterpret_cast<char*>(buffer), std::min(count, IMAGE_DATA_OFFSET - at_), at_);
      at_ += n;
      return n;
    }
    ImageReadFault fault() const override {
      // The fault appears only once the reads have begun to fail. Its first text is the one
      // print_figure is expected to pass on.
      return at_ >= IMAGE_DATA_OFFSET ? ImageReadFault{"disc.bin cannot be read at sector 9", "a scratch"} : ImageReadFault{};
    }

   private:
    std::string bytes_;
    std::size_t at_ = 0;
  };
  const struct {
    const char* what;
    // A function and not a decoder, because print_figure takes the decoder over and each case
    // needs a fresh one.
    std::function<ImageDecoder()> picture;
    int result;
    std::string unread;
  } cases[] = {
      {"whole", [&] { return ImageDecoder(std::make_unique<ImageBytes>(good)); }, 0, ""},
      {"cut in its pixels", [&] { return ImageDecoder(std::make_unique<ImageBytes>(good.substr(0, 5000))); },
       FIGURE_PRINT_NO_PICTURE, "The picture file is cut short."},
      {"cut in its palette", [&] { return ImageDecoder(std::make_unique<ImageBytes>(good.substr(0, 300))); },
       FIGURE_PRINT_NO_PICTURE, "The picture file is cut short."},
      {"reads that fail", [&] { return ImageDecoder(std::make_unique<FailingFile>(good)); }, FIGURE_PRINT_NO_PICTURE,
       "disc.bin cannot be read at sector 9"},
      {"not opened though it is there", [] { return ImageDecoder(ImageReadFault{"disc.bin cannot be read", "a scratch"}); },
       FIGURE_PRINT_NO_PICTURE, "disc.bin cannot be read"},
      {"not there", [] { return ImageDecoder(); }, FIGURE_PRINT_NO_PICTURE, ""},
      {"damaged", [] { return ImageDecoder(std::make_unique<ImageBytes>(test::image_head(true) + std::string(2, '\0'))); },
       FIGURE_PRINT_NO_PICTURE, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PrintFixture f;
    const FigurePrinter to{f.machine.dos, f.machine.printer, [](int, int) {}};
    // Filled beforehand, so that the cases expecting an empty text prove that print_figure clears
    // it.
    std::string unread = "left over";
    EXPECT_EQ(print_figure(to, PrinterSettings{PRINTER_HP_LASERJET, 0, 1}, c.picture(), &unread), c.result);
    EXPECT_EQ(unread, c.unread);
    EXPECT_EQ(f.machine.printer.jobs.size(), c.result == 0 ? 1u : 0u);
  }
}

TEST(FigurePrint, ARefusedByteSoundsLowAndThePrintoutGoesOn) {
  PrintFixture f;
  f.disc.write("QF/0000/GOOD.SCF", test::plain_image(filled_picture(WHITE)));
  // Byte 6 is refused on its first try and on the platform's retry.
  f.machine.printer.refuse = [&f](std::uint8_t, std::size_t) {
    // Attempts count from 1 and include retries: the sixth is the first try of byte 6, the seventh
    // its retry. Byte 7 then goes through as attempt 8.
    return f.machine.printer.attempts == 6 || f.machine.printer.attempts == 7;
  };
  const PrinterSettings port_4{PRINTER_NOT_SUPPORTED, 0, 4};
  EXPECT_EQ(f.print(port_4, "D:\\QF\\0000\\GOOD.SCF"), 0);
  ASSERT_EQ(f.machine.printer.jobs.size(), 1u);
  EXPECT_EQ(f.machine.printer.jobs[0].device, "PRN");
  std::string expected = figure_printout(make_print_job(PRINTER_NOT_SUPPORTED, grey_palette()), filled_picture(WHITE));
  // Byte 6 has index 5. It is lost, and the rest follows without a gap.
  expected.erase(5, 1);
  EXPECT_EQ(f.machine.printer.jobs[0].bytes, expected);
  // The low tone sounds once for the lost byte, not once for each try, and falls between the
  // opening tone and the three closing ones.
  const std::vector<platform::Tone> tones{{880, 1}, {110, 3}, {880, 1}, {440, 1}, {880, 1}};
  EXPECT_EQ(f.tones, tones);
}

// A printer that stops taking bytes (a command that no longer reads): the keyboard is answered
// while it waits, and Escape ends the printout there instead of leaving the program waiting for
// every byte of the picture in turn.
class StallingPrinter : public platform::HeadlessPrinter {
 public:
  explicit StallingPrinter(std::size_t takes) : takes_(takes) {}
  int try_put(std::uint8_t byte) override {
    // Checked before the base class sees the byte, so a byte turned away is never recorded. The
    // test for an empty list comes first because back() needs a job.
    if (!jobs.empty() && jobs.back().bytes.size() >= takes_) return platform::PRINTER_BUSY;
    return HeadlessPrinter::try_put(byte);
  }
  void abandon_job() override {
    ++abandoned;
    HeadlessPrinter::abandon_job();
  }
  int abandoned = 0;

 private:
  std::size_t takes_;
};

TEST(FigurePrint, EscapeStopsAPrintoutThatThePrinterNoLongerTakes) {
  PrintFixture f;
  f.disc.write("QF/0000/GOOD.SCF", test::plain_image(filled_picture(WHITE)));
  StallingPrinter stalled(100);
  int waits = 0;
  // The last callback is asked while the printer is busy, and false means stop: it answers true
  // four times and false the fifth time.
  const FigurePrinter to{f.machine.dos, stalled, [&f](int fr, int t) { f.tones.push_back({fr, t}); },
                         [&waits] { return ++waits < 5; }};
  const PrinterSettings laser{PRINTER_HP_LASERJET, 0, 1};
  EXPECT_EQ(print_figure(to, laser, "D:\\QF\\0000\\GOOD.SCF"), FIGURE_PRINT_STOPPED);
  // Exactly five calls: none while the first 100 bytes were being taken, and none after the answer
  // to stop.
  EXPECT_EQ(waits, 5);
  EXPECT_EQ(stalled.abandoned, 1);
  ASSERT_EQ(stalled.jobs.size(), 1u);
  EXPECT_EQ(stalled.jobs[0].bytes.size(), 100u);
  // A stopped printout has its opening tone but not the three closing ones.
  EXPECT_EQ(f.tones, (std::vector<platform::Tone>{{880, 1}}));
}

}  // namespace
}  // namespace qf
