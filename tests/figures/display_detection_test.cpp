// Display adapter detection against the emulated cards: each card is found as what it is, and
// the probes' order decides for cards that answer more than one.
#include "figures/display_detection.h"

#include <gtest/gtest.h>

#include "platform/vga/emulated_vga.h"

namespace qf {
namespace {

using platform::AdapterSpec;
using platform::EmulatedVga;

// Builds an emulated card from a short text such as "trident,memory=256", runs the detection on it
// and compares the adapter kind and details reported. The path is the same throughout: card()
// parses the text into a spec, an EmulatedVga is made from it, and detect() returns the result
// code with the filled DisplayState. Tests that need an unusual card change the spec before
// construction, or the ROM and registers afterwards, but in either case before detect() runs.
AdapterSpec card(const std::string& text) {
  AdapterSpec spec;
  std::string error;
  // EXPECT rather than ASSERT, because GoogleTest's fatal assertions return without a value and
  // can't be used in a function that returns one.
  EXPECT_TRUE(platform::parse_adapter_spec(text, spec, error)) << error;
  return spec;
}

struct Detected {
  int result;
  DisplayState d;
};

Detected detect(EmulatedVga& vga) {
  // Value-initialised, so a field that detection leaves untouched does not hold leftover stack
  // contents.
  Detected r{};
  r.result = detect_display_adapter(r.d, vga);
  return r;
}

TEST(DisplayDetection, EachCardIsFoundAsWhatItIs) {
  struct Case {
    const char* adapter;
    int kind;
    bool extended;
  } cases[] = {
      {"vesa", ADAPTER_VESA, true},         {"stdvga", ADAPTER_STDVGA, false},
      {"none", ADAPTER_NONE, false},        {"tseng", ADAPTER_TSENG, true},
      {"tseng4", ADAPTER_TSENG4, true},     {"tecmar", ADAPTER_TECMAR, true},
      {"paradise", ADAPTER_PARADISE, true}, {"video7", ADAPTER_VIDEO7, true},
      {"trident", ADAPTER_TRIDENT, true},   {"zymos", ADAPTER_ZYMOS, true},
      {"everex", ADAPTER_EVEREX, true},     {"ati", ADAPTER_ATI, true},
      {"chipstech", ADAPTER_CHIPSTECH, true}, {"genoa", ADAPTER_GENOA, true},
      {"aheada", ADAPTER_AHEADA, true},     {"aheadb", ADAPTER_AHEADB, true},
      {"oak", ADAPTER_OAK, true},
      // Only the Trident tells its memory during detection: 256 KB clears the flag.
      {"trident,memory=256", ADAPTER_TRIDENT, false},
      {"trident,memory=1024", ADAPTER_TRIDENT, true},
      {"paradise,memory=256", ADAPTER_PARADISE, true},
  };
  for (const Case& c : cases) {
    EmulatedVga vga(card(c.adapter));
    const Detected r = detect(vga);
    // The result only says whether a display adapter is there: a plain VGA also gives 1, and
    // extended_chipset tells it from the others.
    EXPECT_EQ(r.result, c.kind == ADAPTER_NONE ? 0 : 1) << c.adapter;
    EXPECT_EQ(r.d.adapter_kind, c.kind) << c.adapter;
    EXPECT_EQ(r.d.extended_chipset, c.extended) << c.adapter;
  }
}

TEST(DisplayDetection, TridentVersionIsTheLowBitsOfItsVersionRegister) {
  EmulatedVga vga(card("trident"));
  // 23h is 0010 0011b; the low bits give 3 and the upper digit is dropped.
  EXPECT_EQ(detect(vga).d.trident_version, 3);  // 23h
}

TEST(DisplayDetection, VesaBiosComesBeforeAChipsetSignature) {
  // A VESA BIOS on a card whose ROM also carries the Paradise text.
  EmulatedVga vga(card("vesa"));
  // On its own this text makes the card a Paradise, as the passed-over cases further down show, so
  // the VESA result here depends on the order of the probes.
  vga.put_rom_text(0x7D, "VGA=");
  const Detected r = detect(vga);
  EXPECT_EQ(r.d.adapter_kind, ADAPTER_VESA);
  EXPECT_EQ(r.d.vesa.window, 0);
  EXPECT_EQ(r.d.vesa.segment, 0xA000);
  EXPECT_EQ(r.d.vesa.granularity_kb, 64);
  EXPECT_EQ(r.d.vesa.bytes_per_line, 640);
}

TEST(DisplayDetection, VesaModeInformationIsKept) {
  EmulatedVga vga(card("vesa,granularity=4,scanline=1024"));
  const Detected r = detect(vga);
  // Granularity and window size are separate values: the window stays at 64 KB while its position
  // moves in steps of 4 KB.
  EXPECT_EQ(r.d.vesa.granularity_kb, 4);
  EXPECT_EQ(r.d.vesa.window_kb, 64);
  // A scan line may be longer than the 640 bytes of the default card; row 1 then starts at offset
  // 1024.
  EXPECT_EQ(r.d.vesa.bytes_per_line, 1024);
}

TEST(DisplayDetection, AVesaBiosThatCannotServeIsPassedOver) {
  struct Case {
    const char* what;
    bool mode_101;
    // Window attributes: 07h has the writable bit (04h) set, 03h lacks it. Window A is preferred,
    // and B, reported as window 1, serves when only it can be written.
    std::uint8_t window_a, window_b;
    int kind;
    int window;
  } cases[] = {
      {"no mode 101h", false, 0x07, 0x00, ADAPTER_PARADISE, 0},
      {"no writable window", true, 0x03, 0x03, ADAPTER_PARADISE, 0},
      {"only window B writable", true, 0x03, 0x07, ADAPTER_VESA, 1},
  };
  for (const Case& c : cases) {
    AdapterSpec spec = card("vesa");
    spec.vesa_mode_101 = c.mode_101;
    spec.vesa_window_a = c.window_a;
    spec.vesa_window_b = c.window_b;
    EmulatedVga vga(spec);
    vga.put_rom_text(0x7D, "VGA=");  // so the remaining probes find something
    const Detected r = detect(vga);
    EXPECT_EQ(r.d.adapter_kind, c.kind) << c.what;
    // For rows that fall through to Paradise the window column is just a filler and is not
    // compared.
    if (c.kind == ADAPTER_VESA) {
      EXPECT_EQ(r.d.vesa.window, c.window) << c.what;
    }
  }
  // Without another signature the card is a plain VGA.
  AdapterSpec spec = card("vesa");
  spec.vesa_mode_101 = false;
  EmulatedVga plain(spec);
  EXPECT_EQ(detect(plain).d.adapter_kind, ADAPTER_STDVGA);
}

TEST(DisplayDetection, GenoaTableWithTsengModelBytesIsTseng) {
  struct Case {
    std::uint8_t model;
    int kind;
  } cases[] = {{0x33, ADAPTER_TSENG}, {0x55, ADAPTER_TSENG}, {0x11, ADAPTER_GENOA}, {0x22, ADAPTER_GENOA}};
  for (const Case& c : cases) {
    EmulatedVga vga(card("genoa"));
    // The ROM holds the table's address low byte first: bytes 20h and 01h would give 0120h.
    const std::uint16_t table = static_cast<std::uint16_t>(vga.rom()[0x37] | vga.rom()[0x38] << 8);
    vga.rom()[table + 1] = c.model;
    // Cast to int so that a failure prints a number; a uint8_t would be streamed as a character.
    EXPECT_EQ(detect(vga).d.adapter_kind, c.kind) << int(c.model);
  }
  // A table without the 9966h word is no Genoa: the card is taken for a plain VGA.
  EmulatedVga vga(card("genoa"));
  const std::uint16_t table = static_cast<std::uint16_t>(vga.rom()[0x37] | vga.rom()[0x38] << 8);
  // Clearing one byte of the word is enough to spoil it.
  vga.rom()[table + 2] = 0;
  EXPECT_EQ(detect(vga).d.adapter_kind, ADAPTER_STDVGA);
}

TEST(DisplayDetection, TsengProbeRestoresTheSegmentRegister) {
  EmulatedVga vga(card("tseng"));
  // A preset value other than zero shows that the probe puts back what it found instead of merely
  // resetting the register.
  vga.out(0x3CD, 0x47);
  EXPECT_EQ(detect(vga).d.adapter_kind, ADAPTER_TSENG);
  EXPECT_EQ(vga.in(0x3CD), 0x47);
}

}  // namespace
}  // namespace qf
