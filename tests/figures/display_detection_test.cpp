// Display adapter detection against the emulated cards: each card is found as what it is, and
// the probes' order decides for cards that answer more than one.
#include "figures/display_detection.h"

#include <gtest/gtest.h>

#include "platform/vga/emulated_vga.h"

namespace qf {
namespace {

using platform::AdapterSpec;
using platform::EmulatedVga;

// Takes a card's name, then settings after commas, as in "trident,memory=256". A text that cannot
// be parsed fails the test but still returns a spec, so the caller goes on.
AdapterSpec card(const std::string& text) {
  AdapterSpec spec;
  std::string error;
  EXPECT_TRUE(platform::parse_adapter_spec(text, spec, error)) << error;
  return spec;
}

struct Detected {
  int result;
  DisplayState d;
};

Detected detect(EmulatedVga& vga) {
  // Value-initialised, so that fields the detection leaves alone can still be compared.
  Detected r{};
  r.result = detect_display_adapter(r.d, vga);
  return r;
}

// The result tells only whether there is a display card: a plain VGA gives 1 with the extended
// flag clear, and "none" alone gives 0.
TEST(DisplayDetection, EachCardIsFoundAsWhatItIs) {
  struct Case {
    const char* adapter;
    CardKind kind;
    bool extended;
  } cases[] = {
      {"vesa", CardKind::vesa, true},         {"stdvga", CardKind::stdvga, false},
      {"none", CardKind::none, false},        {"tseng", CardKind::tseng, true},
      {"tseng4", CardKind::tseng4, true},     {"tecmar", CardKind::tecmar, true},
      {"paradise", CardKind::paradise, true}, {"video7", CardKind::video7, true},
      {"trident", CardKind::trident, true},   {"zymos", CardKind::zymos, true},
      {"everex", CardKind::everex, true},     {"ati", CardKind::ati, true},
      {"chipstech", CardKind::chipstech, true}, {"genoa", CardKind::genoa, true},
      {"aheada", CardKind::aheada, true},     {"aheadb", CardKind::aheadb, true},
      {"oak", CardKind::oak, true},
      // Only the Trident tells its memory during detection: 256 KB clears the flag.
      {"trident,memory=256", CardKind::trident, false},
      {"trident,memory=1024", CardKind::trident, true},
      {"paradise,memory=256", CardKind::paradise, true},
  };
  for (const Case& c : cases) {
    EmulatedVga vga(card(c.adapter));
    const Detected r = detect(vga);
    EXPECT_EQ(r.result, c.kind == CardKind::none ? 0 : 1) << c.adapter;
    EXPECT_EQ(r.d.adapter_kind, c.kind) << c.adapter;
    EXPECT_EQ(r.d.extended_chipset, c.extended) << c.adapter;
  }
}

TEST(DisplayDetection, TridentVersionIsTheLowBitsOfItsVersionRegister) {
  EmulatedVga vga(card("trident"));
  EXPECT_EQ(detect(vga).d.trident_version, 3);  // 23h
}

TEST(DisplayDetection, VesaBiosComesBeforeAChipsetSignature) {
  // A VESA BIOS on a card whose ROM also carries the Paradise text.
  EmulatedVga vga(card("vesa"));
  // The same text makes the card a Paradise in the test below where the VESA BIOS cannot serve, so
  // here it is the order of the probes that decides.
  vga.put_rom_text(0x7D, "VGA=");
  const Detected r = detect(vga);
  EXPECT_EQ(r.d.adapter_kind, CardKind::vesa);
  EXPECT_EQ(r.d.vesa.window, 0);
  EXPECT_EQ(r.d.vesa.segment, 0xA000);
  EXPECT_EQ(r.d.vesa.granularity_kb, 64);
  EXPECT_EQ(r.d.vesa.bytes_per_line, 640);
}

TEST(DisplayDetection, VesaModeInformationIsKept) {
  EmulatedVga vga(card("vesa,granularity=4,scanline=1024"));
  const Detected r = detect(vga);
  EXPECT_EQ(r.d.vesa.granularity_kb, 4);
  // Not named in the card's text, so it keeps 64 while the two settings given change.
  EXPECT_EQ(r.d.vesa.window_kb, 64);
  EXPECT_EQ(r.d.vesa.bytes_per_line, 1024);
}

// The window attributes 07h and 03h differ in bit 2, which marks a window as writable. With 03h
// for A and 07h for B, detection settles on window B, number 1. With neither writable, or without
// mode 101h, it goes on to the other probes.
TEST(DisplayDetection, AVesaBiosThatCannotServeIsPassedOver) {
  struct Case {
    const char* what;
    bool mode_101;
    std::uint8_t window_a, window_b;
    CardKind kind;
    int window;
  } cases[] = {
      {"no mode 101h", false, 0x07, 0x00, CardKind::paradise, 0},
      {"no writable window", true, 0x03, 0x03, CardKind::paradise, 0},
      {"only window B writable", true, 0x03, 0x07, CardKind::vesa, 1},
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
    // The window number has a meaning only when the VESA BIOS was accepted.
    if (c.kind == CardKind::vesa) {
      EXPECT_EQ(r.d.vesa.window, c.window) << c.what;
    }
  }
  // Without another signature the card is a plain VGA.
  AdapterSpec spec = card("vesa");
  spec.vesa_mode_101 = false;
  EmulatedVga plain(spec);
  EXPECT_EQ(detect(plain).d.adapter_kind, CardKind::stdvga);
}

TEST(DisplayDetection, GenoaTableWithTsengModelBytesIsTseng) {
  struct Case {
    std::uint8_t model;
    CardKind kind;
  } cases[] = {{0x33, CardKind::tseng}, {0x55, CardKind::tseng}, {0x11, CardKind::genoa}, {0x22, CardKind::genoa}};
  for (const Case& c : cases) {
    EmulatedVga vga(card("genoa"));
    // The ROM holds the table's offset low byte first, at 37h and 38h: the bytes 34h and 12h would
    // give 1234h. The model is the byte at table + 1, and 33h or 55h there turns the Genoa into a
    // Tseng.
    const std::uint16_t table = static_cast<std::uint16_t>(vga.rom()[0x37] | vga.rom()[0x38] << 8);
    vga.rom()[table + 1] = c.model;
    EXPECT_EQ(detect(vga).d.adapter_kind, c.kind) << int(c.model);
  }
  // A table without the 9966h word is no Genoa: the card is taken for a plain VGA.
  EmulatedVga vga(card("genoa"));
  const std::uint16_t table = static_cast<std::uint16_t>(vga.rom()[0x37] | vga.rom()[0x38] << 8);
  // Clearing one byte of the signature word is enough to have the table rejected.
  vga.rom()[table + 2] = 0;
  EXPECT_EQ(detect(vga).d.adapter_kind, CardKind::stdvga);
}

TEST(DisplayDetection, TsengProbeRestoresTheSegmentRegister) {
  EmulatedVga vga(card("tseng"));
  // Set to a known value before detection, so that the read afterwards shows whether the probe put
  // back what it found.
  vga.out(0x3CD, 0x47);
  EXPECT_EQ(detect(vga).d.adapter_kind, CardKind::tseng);
  EXPECT_EQ(vga.in(0x3CD), 0x47);
}

}  // namespace
}  // namespace qf
