// Figures as the user meets them on each display card: the frames the card shows (written by
// `--frames` from its memory, registers and DAC) against the frame the picture's pixels and
// palette imply, and the keys of the figure screen.
#include "figures/figure_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/vga/adapter_spec.h"
#include "platform/vga/emulated_vga.h"
#include "shell/command_line.h"
#include "tests/documents/disc_fixture.h"
#include "tests/support/recorded_frames.h"
#include "tools/qfmkdisc/picture.h"
#include "ui/screen.h"

namespace qf {
namespace {

using platform::Frame;

constexpr const char* FIGURE_PATH = "D:\\QF\\TEST\\TESTA.scf";
constexpr const char* FIGURE_FILE = "QF/TEST/TESTA.scf";
constexpr const char* DOCUMENT_DIRECTORY = "\\QF\\TEST\\";

// Every column and row of a different index, with few distinct steps from one pixel to the
// next so that the compressed form pays.
std::uint8_t index_at(int x, int y) { return static_cast<std::uint8_t>(x + y); }

std::vector<std::uint8_t> picture_pixels() {
  std::vector<std::uint8_t> px(640 * 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) px[static_cast<std::size_t>(y * 640 + x)] = index_at(x, y);
  return px;
}

using Palette = std::array<std::uint8_t, 768>;

Palette colour_palette() {
  Palette pal{};
  for (int i = 0; i < 256; ++i) {
    const auto at = static_cast<std::size_t>(i) * 3;
    pal[at] = static_cast<std::uint8_t>(i & 63);
    pal[at + 1] = static_cast<std::uint8_t>(i >> 2);
    pal[at + 2] = static_cast<std::uint8_t>(63 - (i & 63));
  }
  return pal;
}

Palette grey_palette() {
  Palette pal{};
  for (int i = 0; i < 256; ++i) pal[static_cast<std::size_t>(i) * 3] = pal[static_cast<std::size_t>(i) * 3 + 1] =
      pal[static_cast<std::size_t>(i) * 3 + 2] = static_cast<std::uint8_t>(i / 4);
  return pal;
}

std::string picture_file(const Palette& pal, bool compressed) {
  qfmkdisc::Figure f;
  f.palette = pal;
  f.pixels = picture_pixels();
  if (compressed) {
    std::string bytes = qfmkdisc::scf_bytes(f);
    EXPECT_EQ(static_cast<unsigned char>(bytes[9]), 0x80) << "the test picture should compress";
    return bytes;
  }
  std::string bytes = "TEST PICT";
  bytes.push_back('\0');
  bytes.append(pal.begin(), pal.end());
  bytes.append(f.pixels.begin(), f.pixels.end());
  return bytes;
}

// ---- the frames each display implies, computed from the picture alone

Frame frame_of(int width, int height, auto rgb_at) {
  Frame f{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::array<std::uint8_t, 3> c = rgb_at(x, y);
      f.rgb.insert(f.rgb.end(), c.begin(), c.end());
    }
  return f;
}

std::array<std::uint8_t, 3> entry(const Palette& pal, int index) {
  const auto at = static_cast<std::size_t>(index) * 3;
  return {pal[at], pal[at + 1], pal[at + 2]};
}

Frame full_size(const Palette& pal) {
  return frame_of(640, 480, [&](int x, int y) { return entry(pal, index_at(x, y)); });
}

// The 640 x 400 modes: rows 30 to 429.
Frame rows_400(const Palette& pal) {
  return frame_of(640, 400, [&](int x, int y) { return entry(pal, index_at(x, y + 30)); });
}

// The 360 x 480 colour display: the even columns, and one odd column in each sixteen (the
// 16th of a compressed picture, the 10th of a plain one).
Frame colour_360(const Palette& pal, bool compressed) {
  std::vector<int> kept;
  for (int c = 0; c < 640; ++c)
    if (c % 2 == 0 || (compressed ? (c + 1) % 16 == 0 : (c + 7) % 16 == 0)) kept.push_back(c);
  EXPECT_EQ(kept.size(), 360u);
  return frame_of(360, 480, [&](int x, int y) { return entry(pal, index_at(kept[static_cast<std::size_t>(x)], y)); });
}

// Sixteen grey levels at 640 x 480: each colour's luminance, to the nearest level (the higher
// one on a tie).
Frame grey_640(const Palette& pal) {
  constexpr int LEVELS[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  auto grey = [&](int index) {
    const auto c = entry(pal, index);
    const int lum = (30 * c[0] + 59 * c[1] + 11 * c[2] + 50) / 100;
    int best = 0;
    for (int k = 1; k < 16; ++k)
      if (std::abs(LEVELS[k] - lum) <= std::abs(LEVELS[best] - lum)) best = k;
    const auto v = static_cast<std::uint8_t>(LEVELS[best]);
    return std::array<std::uint8_t, 3>{v, v, v};
  };
  return frame_of(640, 480, [&](int x, int y) { return grey(index_at(x, y)); });
}

// Mode 13h: rows 41, 43, ..., 439 and the even columns.
Frame mode_13(const Palette& pal) {
  return frame_of(320, 200, [&](int x, int y) { return entry(pal, index_at(x * 2, 41 + y * 2)); });
}

// A program on a fixture disc with an emulated card and frames written to a folder.
struct FigureRun : test::DiscFixture {
  test::TempFolder frames;
  explicit FigureRun(const std::string& adapter, std::vector<std::string> args = {}) {
    platform::AdapterSpec spec;
    std::string error;
    EXPECT_TRUE(platform::parse_adapter_spec(adapter, spec, error)) << error;
    machine.adapter.configure(spec);
    machine.record_frames(frames.path());
    uppercase_arguments(args);
    EXPECT_EQ(parse_command_line(p(), args), 0);
    detect_display(p());
    apply_display_override(p());
  }
  FigureResult show(const std::string& picture, std::string_view script, std::string_view sound = "") {
    disc.write(FIGURE_FILE, picture);
    keys(script);
    return show_figure(p(), FIGURE_PATH, sound, DOCUMENT_DIRECTORY);
  }
  std::vector<Frame> written() const { return test::recorded_frames(frames.path()); }
  void set_cursor_at_top() { set_cursor(p(), 0, 0); }
  void frames_clear() const {
    for (const auto& e : std::filesystem::directory_iterator(frames.path())) std::filesystem::remove(e.path());
  }
  Frame last() const {
    const auto all = written();
    return all.empty() ? Frame{} : all.back();
  }
};

std::string describe(const Frame& got, const Frame& want) {
  if (got.width != want.width || got.height != want.height)
    return std::to_string(got.width) + " x " + std::to_string(got.height) + " instead of " +
           std::to_string(want.width) + " x " + std::to_string(want.height);
  for (std::size_t i = 0; i < got.rgb.size(); ++i)
    if (got.rgb[i] != want.rgb[i]) {
      const std::size_t pixel = i / 3;
      return "first wrong pixel at x " + std::to_string(pixel % static_cast<std::size_t>(want.width)) + ", y " +
             std::to_string(pixel / static_cast<std::size_t>(want.width));
    }
  return "equal";
}

TEST(FigureDisplay, EveryDisplayPathShowsThePictureItsPixelsImply) {
  enum Shape { FULL, ROWS_400, COLOUR_360, GREY_640, MODE_13 };
  struct Case {
    const char* adapter;
    std::vector<std::string> args;
    bool compressed;
    bool grey_picture;
    Shape shape;
  };
  const std::vector<Case> cases = {
      {"vesa", {}, true, false, FULL},
      {"vesa", {}, false, false, FULL},
      {"vesa,granularity=4", {}, true, false, FULL},
      {"vesa,scanline=1024", {}, true, false, FULL},
      {"vesa,scanline=1024", {}, false, false, FULL},
      {"vesa,granularity=4,scanline=1024", {}, true, false, FULL},
      {"vesa,granularity=16,scanline=800", {}, false, false, FULL},
      {"tseng", {}, true, false, FULL},
      {"tseng4", {}, true, false, FULL},
      {"tecmar", {}, true, false, FULL},
      {"paradise", {}, true, false, FULL},
      {"paradise", {}, false, false, FULL},
      {"video7", {}, true, false, FULL},
      {"trident", {}, true, false, FULL},
      {"zymos", {}, true, false, FULL},
      {"everex", {}, true, false, FULL},
      {"ati", {}, true, false, FULL},
      {"chipstech", {}, true, false, FULL},
      {"genoa", {}, true, false, FULL},
      {"aheada", {}, true, false, FULL},
      {"aheadb", {}, true, false, FULL},
      {"oak", {}, false, false, FULL},
      {"oak", {}, true, false, FULL},
      // 256 KB: the 640 x 400 modes take plain pictures; a compressed one goes to the plain VGA
      // display, as on every other card whose memory is not confirmed.
      {"paradise", {"-vmem=256"}, false, false, ROWS_400},
      {"trident,memory=256", {}, false, false, ROWS_400},
      {"paradise", {"-vmem=256"}, true, false, COLOUR_360},
      {"trident", {"-vmem=256"}, false, false, ROWS_400},
      // A Paradise BIOS does not tell its memory: with 256 KB its 640 x 480 mode fails to take.
      {"paradise,memory=256", {}, false, false, COLOUR_360},
      {"tseng4", {"-vmem=256"}, true, false, COLOUR_360},
      {"stdvga", {}, true, false, COLOUR_360},
      {"stdvga", {}, false, false, COLOUR_360},
      {"stdvga", {}, true, true, GREY_640},
      {"stdvga", {}, false, true, GREY_640},
      {"stdvga", {"-vmode12"}, true, false, GREY_640},
      {"stdvga", {"-vmode12"}, false, false, GREY_640},
      {"stdvga", {"-vmode13x"}, true, false, COLOUR_360},
      {"stdvga", {"-vmode13x"}, false, true, COLOUR_360},
      {"stdvga", {"-vmode13"}, true, false, MODE_13},
      {"stdvga", {"-vmode13"}, false, false, MODE_13},
  };
  for (const Case& c : cases) {
    std::string label = std::string(c.adapter) + (c.args.empty() ? "" : " " + c.args[0]) +
                        (c.compressed ? " compressed" : " plain") + (c.grey_picture ? " grey" : "");
    SCOPED_TRACE(label);
    FigureRun run(c.adapter, c.args);
    const Palette pal = c.grey_picture ? grey_palette() : colour_palette();
    EXPECT_EQ(run.show(picture_file(pal, c.compressed), "Esc"), FigureResult::closed);
    Frame want;
    switch (c.shape) {
      case FULL: want = full_size(pal); break;
      case ROWS_400: want = rows_400(pal); break;
      case COLOUR_360: want = colour_360(pal, c.compressed); break;
      case GREY_640: want = grey_640(pal); break;
      case MODE_13: want = mode_13(pal); break;
    }
    const Frame got = run.last();
    EXPECT_TRUE(got == want) << describe(got, want);
    EXPECT_FALSE(run.machine.adapter.graphics_on()) << "back in text mode";
  }
}

TEST(FigureDisplay, F4SwapsGreyAndColourOnAPlainVga) {
  for (const bool compressed : {true, false}) {
    SCOPED_TRACE(compressed ? "compressed" : "plain");
    FigureRun run("stdvga");
    const Palette pal = grey_palette();
    EXPECT_EQ(run.show(picture_file(pal, compressed), "F4 F4 Space Esc"), FigureResult::closed);
    // The finished frames among those written: grey, colour, grey, and grey drawn again.
    std::vector<Frame> finished;
    for (const Frame& f : run.written())
      if (f == grey_640(pal) || f == colour_360(pal, compressed)) finished.push_back(f);
    ASSERT_EQ(finished.size(), 4u);
    EXPECT_TRUE(finished[0] == grey_640(pal));
    EXPECT_TRUE(finished[1] == colour_360(pal, compressed));
    EXPECT_TRUE(finished[2] == grey_640(pal));
    EXPECT_TRUE(finished[3] == grey_640(pal));
    EXPECT_TRUE(run.machine.speaker.tones.empty());
    // The choice stays for the next figure until a first display decides again: a colour
    // picture starts in colour.
    run.frames_clear();
    EXPECT_EQ(run.show(picture_file(colour_palette(), compressed), "Esc"), FigureResult::closed);
    EXPECT_TRUE(run.last() == colour_360(colour_palette(), compressed));
  }
}

TEST(FigureDisplay, SpaceAndF4OnlyBeepWhenTheSuperVgaDisplayDrewThePicture) {
  FigureRun run("vesa");
  EXPECT_EQ(run.show(picture_file(colour_palette(), true), "Space F4 Enter x Esc"), FigureResult::closed);
  EXPECT_EQ(run.machine.speaker.tones.size(), 4u);  // Enter without a sound beeps as well
  EXPECT_EQ(run.written().size(), 1u);
}

TEST(FigureDisplay, F3AndShiftF3LeaveForTheNextAndThePreviousFigure) {
  FigureRun run("vesa");
  const std::string pic = picture_file(colour_palette(), true);
  EXPECT_EQ(run.show(pic, "F3"), FigureResult::next);
  EXPECT_FALSE(run.machine.adapter.graphics_on());
  EXPECT_EQ(run.show(pic, "Shift-F3"), FigureResult::previous);
  EXPECT_FALSE(run.machine.adapter.graphics_on());
}

TEST(FigureDisplay, EscapeWhileAPlainVgaDrawsKeepsWhatIsDrawn) {
  // Escape typed before the figure opens: a plain picture stops after its first 60 rows and
  // waits in the key loop; a compressed one stops before its first chunk.
  for (const bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "plain");
    FigureRun run("stdvga");
    const Palette pal = colour_palette();
    EXPECT_EQ(run.show(picture_file(pal, compressed), "@ahead Esc Esc"), FigureResult::closed);
    const int drawn_rows = compressed ? 0 : 60;
    const Frame full = colour_360(pal, compressed);
    Frame want{360, 480, std::vector<std::uint8_t>(full.rgb.size(), 0)};
    std::copy_n(full.rgb.begin(), 360 * 3 * drawn_rows, want.rgb.begin());
    // The black of a cleared mode is DAC entry 0 of the picture's palette.
    for (std::size_t i = static_cast<std::size_t>(360 * 3 * drawn_rows); i < want.rgb.size(); i += 3)
      std::copy_n(pal.begin(), 3, want.rgb.begin() + static_cast<std::ptrdiff_t>(i));
    const Frame got = run.last();
    EXPECT_TRUE(got == want) << describe(got, want);
    EXPECT_EQ(run.machine.keyboard.keys_left(), 0u);
  }
  // The forced displays have no key loop to wait in: Escape returns at once.
  FigureRun forced("stdvga", {"-vmode13x"});
  EXPECT_EQ(forced.show(picture_file(colour_palette(), false), "@ahead Esc Esc"), FigureResult::closed);
  EXPECT_EQ(forced.machine.keyboard.keys_left(), 1u);
}

TEST(FigureDisplay, WithoutAVgaTheUserIsToldAndTheFigureIsRefused) {
  FigureRun run("none");
  run.set_cursor_at_top();
  EXPECT_EQ(run.show(picture_file(colour_palette(), true), "x"), FigureResult::refused);
  EXPECT_EQ(run.row(0).substr(0, 53), " Your monitor is not capable of displaying this image");
  EXPECT_EQ(run.row(1).substr(0, 28), " Press any key to continue..");
  EXPECT_EQ(run.machine.keyboard.keys_left(), 0u);
  EXPECT_EQ(run.machine.speaker.tones, (std::vector<platform::Tone>{{200, 1}}));
  EXPECT_TRUE(run.written().empty());
}

TEST(FigureDisplay, APictureMissingFromItsPathIsLookedForInTheDocumentDirectory) {
  FigureRun run("vesa");
  const Palette pal = colour_palette();
  run.disc.write("QF/TEST/OTHER.scf", picture_file(pal, true));
  run.keys("Esc");
  // The figures menu names the picture under another document's directory.
  EXPECT_EQ(show_figure(run.p(), "D:\\QF\\KJFF\\OTHER.scf", "", DOCUMENT_DIRECTORY), FigureResult::closed);
  EXPECT_TRUE(run.last() == full_size(pal));
}

TEST(FigureDisplay, APictureFoundNowhereGivesTheCannotOpenMessage) {
  FigureRun run("vesa");
  run.keys("Esc");
  EXPECT_EQ(show_figure(run.p(), "D:\\QF\\KJFF\\NONE.scf", "", DOCUMENT_DIRECTORY), FigureResult::closed);
  EXPECT_NE(run.row(9).find(" Cannot open file: D:\\QF\\KJFF\\NONE.scf "), std::string::npos) << run.row(9);
  EXPECT_TRUE(run.written().empty());
  EXPECT_FALSE(run.machine.adapter.graphics_on());
}

// A picture that cannot be read whole is not left on the screen as if it were: back in text
// mode, the dialog of a file that cannot be opened, and why on the rows below it in the
// dialog's colours; any key ends the figure.
TEST(FigureDisplay, APictureThatCannotBeReadWholeGivesTheCannotOpenDialogAndWhy) {
  const std::string plain = picture_file(colour_palette(), false);
  const std::string compressed = picture_file(colour_palette(), true);
  const std::string cut_short = "The picture file is cut short.";
  const std::string unreadable = "D:\\QF\\TEST\\TESTA.scf cannot be read";
  const struct {
    const char* what;
    const char* adapter;
    std::string picture;
    std::vector<int> failing_reads;  // the picture's reads that fail, counted from 1
    std::string reason;
  } cases[] = {
      {"plain, cut in its pixels", "vesa", plain.substr(0, 100000), {}, cut_short},
      {"plain, cut in its palette", "vesa", plain.substr(0, 500), {}, cut_short},
      {"compressed, cut in a chunk", "vesa", compressed.substr(0, compressed.size() / 2), {}, cut_short},
      {"plain on a plain VGA, cut in its pixels", "stdvga", plain.substr(0, 200000), {}, cut_short},
      {"a read of its pixels fails", "vesa", plain, {40}, unreadable},
      // The picture is looked for in the document's directory too, which here is its own.
      {"the reads of its header fail", "vesa", plain, {1, 2}, unreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FigureRun run(c.adapter);
    const int reads = run.machine.dos.calls(platform::DosOp::read);
    for (const int n : c.failing_reads) run.machine.dos.faults.push_back({platform::DosOp::read, reads + n});
    EXPECT_EQ(run.show(c.picture, "x Esc"), FigureResult::closed);
    EXPECT_EQ(run.machine.keyboard.keys_left(), 1u) << "one key leaves the dialog";
    EXPECT_FALSE(run.machine.adapter.graphics_on());
    EXPECT_EQ(run.row(9).substr(19, 40), " Cannot open file: D:\\QF\\TEST\\TESTA.scf ") << run.row(9);
    EXPECT_EQ(run.row(10).substr(9, 56), " Possible reasons:  CD-ROM drive not properly installed ");
    std::string line = " " + c.reason;
    line.resize(56, ' ');
    EXPECT_EQ(run.row(12).substr(9, 56), line);
    for (int col : {9, 64}) EXPECT_EQ(run.attr(12, col), 0x31) << col;
    EXPECT_NE(run.attr(13, 9), 0x31) << "one line of reason";
  }
  // The same picture read whole is shown and waits for its keys.
  FigureRun whole("vesa");
  EXPECT_EQ(whole.show(plain, "Esc"), FigureResult::closed);
  EXPECT_TRUE(whole.last() == full_size(colour_palette()));
  EXPECT_EQ(whole.row(9).find("Cannot open file"), std::string::npos);
}

// A redraw on a plain VGA (Space, F4) that meets the picture cut short since it was first drawn
// ends the figure with the dialog too.
TEST(FigureDisplay, ARedrawThatMeetsThePictureCutShortGivesTheDialog) {
  FigureRun run("stdvga");
  const std::string plain = picture_file(colour_palette(), false);
  run.machine.keyboard.on_snapshot([&] { run.disc.write(FIGURE_FILE, plain.substr(0, 50000)); });
  // The drawing reads the keyboard as it goes: the cut comes once it waits in its key loop.
  EXPECT_EQ(run.show(plain, "Enter @screen Space x Esc"), FigureResult::closed);
  EXPECT_EQ(run.machine.keyboard.keys_left(), 1u);
  EXPECT_FALSE(run.machine.adapter.graphics_on());
  EXPECT_NE(run.row(9).find(" Cannot open file: D:\\QF\\TEST\\TESTA.scf "), std::string::npos) << run.row(9);
  EXPECT_EQ(run.row(12).substr(9, 32), " The picture file is cut short. ");
}

TEST(FigureDisplay, F7PrintsThePictureShown) {
  FigureRun run("vesa");
  EXPECT_EQ(run.show(picture_file(colour_palette(), true), "F7 Esc"), FigureResult::closed);
  ASSERT_EQ(run.machine.printer.jobs.size(), 1u);
  EXPECT_GT(run.machine.printer.jobs[0].bytes.size(), 10000u);
}

TEST(FigureDisplay, TheFiguresSoundPlaysWhenDrawnAndAgainOnEnter) {
  auto plays = [](const FigureRun& run) {
    return std::count_if(run.machine.cdrom.requests.begin(), run.machine.cdrom.requests.end(),
                         [](const auto& r) { return r.bytes[2] == 0x84; });
  };
  FigureRun run("vesa");
  EXPECT_EQ(run.show(picture_file(colour_palette(), true), "Enter Esc", "00100002.aud"), FigureResult::closed);
  EXPECT_EQ(plays(run), 2);
  EXPECT_TRUE(run.machine.speaker.tones.empty());
  // Without the CD-ROM extension the sound is not played, and Enter beeps.
  FigureRun silent("vesa");
  silent.p().disc.cd_audio_unavailable = true;
  EXPECT_EQ(silent.show(picture_file(colour_palette(), true), "Enter Esc", "00100002.aud"), FigureResult::closed);
  EXPECT_EQ(plays(silent), 0);
  EXPECT_EQ(silent.machine.speaker.tones.size(), 1u);
}

}  // namespace
}  // namespace qf
