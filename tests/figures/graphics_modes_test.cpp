// The graphics modes on the emulated cards: what the figure code writes through the banks, the
// unchained 360 x 480 mode and the 16-colour row writer is what the card then shows.
#include "figures/graphics_modes.h"

#include <gtest/gtest.h>

#include <vector>

#include "figures/display_detection.h"
#include "platform/vga/emulated_vga.h"
#include "shell/command_line.h"

namespace qf {
namespace {

using platform::AdapterSpec;
using platform::EmulatedVga;
using platform::Frame;

// Uses EXPECT, since ASSERT can't be used in a function that returns a value. A bad text therefore
// fails the test but still gives a spec back.
AdapterSpec card(const std::string& text) {
  AdapterSpec spec;
  std::string error;
  EXPECT_TRUE(platform::parse_adapter_spec(text, spec, error)) << error;
  return spec;
}

// Every index a colour of its own, so that a frame tells the indices apart.
std::vector<std::uint8_t> distinct_palette() {
  std::vector<std::uint8_t> pal(768);
  for (int i = 0; i < 256; ++i) {
    // Red holds the low six bits of the index and green the high six, so together they name it: 1
    // and 65 both have red 1, but green 0 and 16. All values stay within the DAC's 0-63.
    pal[static_cast<std::size_t>(i) * 3] = static_cast<std::uint8_t>(i & 63);
    pal[static_cast<std::size_t>(i) * 3 + 1] = static_cast<std::uint8_t>(i >> 2);
    pal[static_cast<std::size_t>(i) * 3 + 2] = static_cast<std::uint8_t>(63 - (i & 63));
  }
  return pal;
}

// The product term keeps rows from being mere shifted copies of each other, so a misplaced row or
// bank shows.
std::uint8_t pattern(int x, int y) { return static_cast<std::uint8_t>(x * 31 + y * 17 + (x * y >> 5)); }

// The frame a picture of these indices gives through that palette.
Frame expected_frame(int width, int height, const std::vector<std::uint8_t>& pal, auto index_at) {
  Frame f{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const auto i = static_cast<std::size_t>(index_at(x, y));
      f.rgb.insert(f.rgb.end(), {pal[i * 3], pal[i * 3 + 1], pal[i * 3 + 2]});
    }
  return f;
}

// Writes rows of 640 pixels into the window bank after bank, as the Super VGA display does.
void write_through_banks(DisplayState& d, EmulatedVga& vga, int rows, int first_row) {
  const std::uint32_t window = static_cast<std::uint32_t>(d.vesa.window_kb) * 1024;
  // With a scan line of 1024 bytes, 384 bytes after each row are not shown and have to be skipped.
  const std::uint32_t padding = static_cast<std::uint32_t>(d.vesa.bytes_per_line - 640);
  // d.bank is the bank that next_bank selects next; the call selects it and then counts up, so 0
  // here starts at the top of the picture.
  d.bank = 0;
  ASSERT_EQ(next_bank(d, vga), 0);
  std::uint32_t o = 0;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < 640; ++x) {
      vga.write_window(d.vesa.segment, static_cast<std::uint16_t>(o), pattern(x, y + first_row));
      // A bank can end inside a row: at 640 bytes a line, 65536 = 102 * 640 + 256, so a 64 KB bank
      // ends after column 255 of row 102.
      if (++o == window) {
        next_bank(d, vga);
        o = 0;
      }
    }
    o += padding;
    // The skipped bytes can reach or cross the window's end as well, and what is left over is
    // carried into the next bank.
    if (o >= window) {
      next_bank(d, vga);
      o -= window;
    }
  }
}

TEST(GraphicsModes, SuperVgaBanksOnEveryCard) {
  struct Case {
    const char* adapter;
    int height;
  } cases[] = {
      {"vesa", 480}, {"vesa,granularity=4", 480}, {"vesa,scanline=1024", 480}, {"vesa,granularity=4,scanline=1024", 480},
      {"tseng", 480}, {"tseng4", 480}, {"tecmar", 480}, {"paradise", 480}, {"video7", 480}, {"trident", 480},
      {"zymos", 480}, {"everex", 480}, {"ati", 480}, {"chipstech", 480}, {"genoa", 480}, {"aheada", 480},
      {"aheadb", 480}, {"oak", 480},
      // The 640 x 400 modes of the 256 KB cards.
      {"trident,memory=256", 400}, {"paradise,memory=256", 400},
  };
  const auto pal = distinct_palette();
  for (const Case& c : cases) {
    EmulatedVga vga(card(c.adapter));
    DisplayState d;
    ASSERT_EQ(detect_display_adapter(d, vga), 1) << c.adapter;
    d.image_mode = display_card(d.adapter_kind).image_mode;
    // 640 x 480 needs 307200 bytes, more than the 262144 of a 256 KB card, while 640 x 400 needs
    // only 256000.
    if (c.height == 400) d.image_mode = d.adapter_kind == CardKind::trident ? 0x5C : 0x5E;
    ASSERT_EQ(set_image_mode(d, vga), 0) << c.adapter;
    // Loaded after the mode is set, since setting a mode through the BIOS loads its default
    // colours.
    load_dac_palette(vga, pal);
    write_through_banks(d, vga, c.height, 0);
    const Frame shown = vga.frame();
    ASSERT_EQ(shown.width, 640) << c.adapter;
    ASSERT_EQ(shown.height, c.height) << c.adapter;
    EXPECT_TRUE(shown == expected_frame(640, c.height, pal, [](int x, int y) { return pattern(x, y); })) << c.adapter;
  }
}

TEST(GraphicsModes, AWrongBankShowsAsAWrongFrame) {
  // Bank 1 selected where bank 2 belongs: the rows of bank 2 land over bank 1's.
  EmulatedVga vga(card("tseng4"));
  DisplayState d;
  detect_display_adapter(d, vga);
  d.image_mode = 0x2E;
  ASSERT_EQ(set_image_mode(d, vga), 0);
  write_through_banks(d, vga, 480, 0);
  const Frame good = vga.frame();
  // One byte is enough: at 640 bytes a line and 64 KB a bank, the start of bank 1 is row 102,
  // column 256, where the pattern had put F6h.
  d.bank = 1;
  next_bank(d, vga);
  vga.write_window(0xA000, 0, 0xEE);
  EXPECT_FALSE(vga.frame() == good);
}

TEST(GraphicsModes, ModesThatDoNotTakeAreReported) {
  struct Case {
    const char* adapter;
    CardKind kind;
    int mode;
  } cases[] = {
      {"tseng4,memory=256", CardKind::tseng4, 0x2E},  // 640 x 480 needs more than 256 KB
      {"stdvga", CardKind::tseng, 0x2E},              // a plain VGA has no such mode
      {"vesa,memory=256", CardKind::vesa, 0x101},
  };
  for (const Case& c : cases) {
    EmulatedVga vga(card(c.adapter));
    DisplayState d;
    detect_display_adapter(d, vga);
    // Replaces what detection found, so that set_image_mode tries a mode the card can't show and
    // has to notice it.
    d.adapter_kind = c.kind;
    d.image_mode = c.mode;
    EXPECT_NE(set_image_mode(d, vga), 0) << c.adapter;
  }
  DisplayState d;
  d.adapter_kind = CardKind::stdvga;
  EmulatedVga vga(card("stdvga"));
  // A plain VGA has no banks to switch, which next_bank reports as -1.
  EXPECT_EQ(next_bank(d, vga), -1);
}

TEST(GraphicsModes, VesaBankStepsInGranules) {
  // 4 KB granules and 64 KB windows: each bank moves the window by 16 granules.
  EmulatedVga vga(card("vesa,granularity=4"));
  DisplayState d;
  detect_display_adapter(d, vga);
  ASSERT_EQ(set_image_mode(d, vga), 0);
  d.bank = 3;
  next_bank(d, vga);
  // VESA function 4F05h with BH = 1 asks for the position of window A, which comes back in DX in
  // granules: 3 * 16 = 48.
  platform::VideoBiosCall get{.ax = 0x4F05, .bx = 0x0100};
  vga.video_bios(get, {});
  EXPECT_EQ(get.dx, 48);
  EXPECT_EQ(d.bank, 4);
}

TEST(GraphicsModes, ModeXShowsThePixelsPut) {
  EmulatedVga vga(card("stdvga"));
  enter_mode_x(vga);
  const auto pal = distinct_palette();
  load_dac_palette(vga, pal);
  for (int y = 0; y < MODE_X_HEIGHT; ++y)
    for (int x = 0; x < MODE_X_WIDTH; ++x) put_pixel_mode_x(vga, x, y, pattern(x, y));
  // A row is 90 bytes in each of the four planes, so without the check column 360 of row 0 would
  // be column 0 of row 1, and the frame would differ.
  put_pixel_mode_x(vga, 360, 0, 1);  // outside: ignored
  put_pixel_mode_x(vga, -1, 5, 1);
  put_pixel_mode_x(vga, 0, 480, 1);
  const Frame shown = vga.frame();
  ASSERT_EQ(shown.width, 360);
  ASSERT_EQ(shown.height, 480);
  EXPECT_TRUE(shown == expected_frame(360, 480, pal, [](int x, int y) { return pattern(x, y); }));
}

TEST(GraphicsModes, ModeXClearsWhatModeThirteenHeld) {
  EmulatedVga vga(card("stdvga"));
  platform::VideoBiosCall set{.ax = 0x0013};
  vga.video_bios(set, {});
  // Fills all 320 x 200 = 64000 pixels of mode 13h, so that anything enter_mode_x leaves behind
  // would show as a colour other than black.
  for (std::uint16_t o = 0; o < 64000; ++o) vga.write_window(0xA000, o, 0x21);
  enter_mode_x(vga);
  const Frame shown = vga.frame();
  const Frame black = expected_frame(360, 480, distinct_palette(), [](int, int) { return 0; });
  // Index 0 everywhere (the BIOS's colour 0 is black).
  for (std::size_t i = 0; i < shown.rgb.size(); ++i) ASSERT_EQ(shown.rgb[i], 0) << i;
  EXPECT_EQ(shown.width, black.width);
}

TEST(GraphicsModes, SixteenColourRowsThroughTheAttributePalette) {
  EmulatedVga vga(card("stdvga"));
  platform::VideoBiosCall set{.ax = 0x0012};
  vga.video_bios(set, {});
  auto pal = distinct_palette();
  load_dac_palette(vga, pal);
  // The BIOS default sends some of the 16 colours to other DAC entries, such as 8 to 38h, so
  // without this call the frame would not show entries 0-15.
  set_identity_palette(vga);
  std::vector<std::uint8_t> row(640);
  for (int y = 0; y < 480; ++y) {
    // Only four bits reach the card for each pixel, so both the rows and the expected frame are
    // cut to 0-15.
    for (int x = 0; x < 640; ++x) row[static_cast<std::size_t>(x)] = pattern(x, y) & 15;
    EXPECT_EQ(write_row_16(vga, y, row), 1);
  }
  const Frame shown = vga.frame();
  ASSERT_EQ(shown.width, 640);
  ASSERT_EQ(shown.height, 480);
  EXPECT_TRUE(shown == expected_frame(640, 480, pal, [](int x, int y) { return pattern(x, y) & 15; }));
}

}  // namespace
}  // namespace qf
