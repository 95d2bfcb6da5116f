/*
 * Works out which display adapter is present by running probes in turn until one recognises the
 * hardware. The detector first stores the video ROM segment in DisplayState, because the probes
 * that compare ROM bytes read through it, then tries the entries of DISPLAY_CARDS by rank. A probe
 * questions the video BIOS, the ROM or the chip's registers, and answers with a card kind, or with
 * an empty optional to let the next one try. Details found on the way, such as the VESA window,
 * stay in DisplayState.
 */
#include "figures/display_detection.h"

#include <optional>
#include <string_view>

#include "figures/vga_ports.h"

namespace qf {

namespace {

using platform::DisplayAdapter;
using platform::VideoBiosCall;

// Stops at the first byte that differs. The offset is 16 bits wide, so a text reaching past FFFFh
// continues at the start of the segment.
bool rom_text(DisplayAdapter& a, std::uint16_t segment, std::uint16_t offset, std::string_view text) {
  for (char c : text)
    if (a.peek(segment, offset++) != static_cast<std::uint8_t>(c)) return false;
  return true;
}

std::uint16_t rom_word(DisplayAdapter& a, std::uint16_t segment, std::uint16_t offset) {
  // Low byte first: the bytes 66h, 99h give 0x9966. The shift binds tighter than the bitwise or.
  return static_cast<std::uint16_t>(a.peek(segment, offset) | a.peek(segment, static_cast<std::uint16_t>(offset + 1)) << 8);
}

}  // namespace

// A VESA BIOS with mode 101h and a window the program can write through.
std::optional<CardKind> probe_vesa(DisplayState& d, DisplayAdapter& a) {
  VesaData& v = d.vesa;
  VideoBiosCall call{.ax = 0x4F00};
  a.video_bios(call, v.info);
  if (call.ax != 0x004F || std::string_view(reinterpret_cast<const char*>(v.info.data()), 4) != "VESA") return {};
  // The mode list is given as a far pointer, offset before segment.
  const std::uint16_t list_offset = le16(&v.info[0x0E]);
  const std::uint16_t list_segment = le16(&v.info[0x10]);
  bool has_mode = false;
  // A list without its end marker is not walked past the segment.
  for (std::uint32_t at = list_offset; at + 1 <= 0xFFFF; at += 2) {
    // The counter is 32 bits wide so that the loop can end: after FFFEh it becomes 10000h, where a
    // 16-bit one would wrap to 0 and go round again. The cast therefore loses nothing.
    const std::uint16_t mode = rom_word(a, list_segment, static_cast<std::uint16_t>(at));
    if (mode == 0xFFFF) break;
    if (mode == 0x101) {
      has_mode = true;
      break;
    }
  }
  if (!has_mode) return {};
  call = {.ax = 0x4F01, .cx = 0x101};
  a.video_bios(call, v.mode_info);
  // Bit 0 of the mode attributes says that this hardware supports the mode; being in the list is
  // not enough.
  if (call.ax != 0x004F || !(v.mode_info[0] & 1)) return {};
  constexpr std::uint8_t USABLE = 0x05;  // exists and writable
  // Both bits are needed. Window A with attributes 03h exists but is not writable (03h & 05h is
  // 01h), so window B is tried next.
  if ((v.mode_info[2] & USABLE) == USABLE) {
    v.window = 0;
    v.segment = le16(&v.mode_info[8]);
  } else if ((v.mode_info[3] & USABLE) == USABLE) {
    v.window = 1;
    v.segment = le16(&v.mode_info[0x0A]);
  } else {
    return {};
  }
  const int granularity = le16(&v.mode_info[4]);
  const int size = le16(&v.mode_info[6]);
  const int line = le16(&v.mode_info[0x10]);
  // A zero field keeps the value already in VesaData, so none of these three is ever set to 0
  // here.
  if (granularity > 0) v.granularity_kb = granularity;
  if (size > 0) v.window_kb = size;
  if (line > 0) v.bytes_per_line = line;
  return CardKind::vesa;
}

std::optional<CardKind> probe_ati(DisplayState& d, DisplayAdapter& a) {
  const std::uint16_t rom = d.video_rom_segment;
  if (rom_text(a, rom, 0x31, "761295520") && rom_text(a, rom, 0x40, "31")) return CardKind::ati;
  return {};
}

std::optional<CardKind> probe_everex(DisplayState& d, DisplayAdapter& a) {
  VideoBiosCall call{.ax = 0x7000};
  a.video_bios(call, {});
  // The call starts with AL at 0, so a BIOS that leaves the registers alone fails the first test.
  // The low four bits of DX are ignored in the match, so 6784h passes as 6780h, but the whole of
  // DX is kept.
  if (call.al() != 0x70 || ((call.dx & 0xFFF0) != 0x6780 && (call.dx & 0xFFF0) != 0x2360)) return {};
  d.everex_board = call.dx;
  return CardKind::everex;
}

std::optional<CardKind> probe_video7(DisplayState&, DisplayAdapter& a) {
  VideoBiosCall call{.ax = 0x6F00};
  a.video_bios(call, {});
  if (call.bx == 0x5637) return CardKind::video7;
  return {};
}

std::optional<CardKind> probe_paradise(DisplayState& d, DisplayAdapter& a) {
  const std::uint16_t rom = d.video_rom_segment;
  if (rom_text(a, rom, 0x7D, "VGA=") || rom_text(a, rom, 0x72, "PARADISE")) return CardKind::paradise;
  return {};
}

std::optional<CardKind> probe_chipstech(DisplayState&, DisplayAdapter& a) {
  VideoBiosCall call{.ax = 0x5F00};
  a.video_bios(call, {});
  if (call.al() == 0x5F) return CardKind::chipstech;
  return {};
}

// The segment select register of the Tseng chips; the 4000 also keeps a test register in the
// CRT controller, and a Tecmar board says so in its ROM.
std::optional<CardKind> probe_tseng(DisplayState& d, DisplayAdapter& a) {
  bool et4000 = false;
  const std::uint8_t saved33 = read_indexed(a, CRT_PORT, TSENG4_CRT_TEST);
  write_indexed(a, CRT_PORT, TSENG4_CRT_TEST, 0x0A);
  // Two complementary patterns must both read back in the low four bits: a register stuck at one
  // value could match 0Ah or 05h, but not both.
  if ((read_indexed(a, CRT_PORT, TSENG4_CRT_TEST) & 0x0F) == 0x0A) {
    write_indexed(a, CRT_PORT, TSENG4_CRT_TEST, 0x05);
    if ((read_indexed(a, CRT_PORT, TSENG4_CRT_TEST) & 0x0F) == 0x05) {
      et4000 = true;
      write_indexed(a, CRT_PORT, TSENG4_CRT_TEST, saved33);
      a.out(TSENG4_HERCULES_COMPAT, TSENG4_KEY_COMPAT);
      a.out(TSENG4_MODE_CONTROL, TSENG4_KEY_MODE);
    }
  }
  const std::uint8_t saved = a.in(TSENG_SEGMENT_SELECT);
  a.out(TSENG_SEGMENT_SELECT, static_cast<std::uint8_t>((saved & 0xC0) | 0x55));
  if (a.in(TSENG_SEGMENT_SELECT) != 0x55) return {};
  // AAh is the inverse of 55h, so the two tests together see every bit of the register both set
  // and clear.
  a.out(TSENG_SEGMENT_SELECT, 0xAA);
  if (a.in(TSENG_SEGMENT_SELECT) != 0xAA) return {};
  a.out(TSENG_SEGMENT_SELECT, saved);
  // The test register result outranks the ROM text, which is looked at only to tell the two older
  // kinds apart.
  if (et4000) return CardKind::tseng4;
  return rom_text(a, d.video_rom_segment, 0x40, "Tecmar") ? CardKind::tecmar : CardKind::tseng;
}

std::optional<CardKind> probe_genoa(DisplayState& d, DisplayAdapter& a) {
  const std::uint16_t rom = d.video_rom_segment;
  // The word at 37h is itself an offset into the ROM, leading to a table: 77h, a model byte, then
  // 66h and 99h.
  const std::uint16_t p = rom_word(a, rom, 0x37);
  if (a.peek(rom, p) != 0x77) return {};
  const std::uint8_t model = a.peek(rom, static_cast<std::uint16_t>(p + 1));
  // Cards with this table and these model bytes are Tseng chips under a Genoa BIOS.
  if (model == 0x33 || model == 0x55) return CardKind::tseng;
  if (rom_word(a, rom, static_cast<std::uint16_t>(p + 2)) != 0x9966) return {};
  return CardKind::genoa;
}

std::optional<CardKind> probe_ahead(DisplayState& d, DisplayAdapter& a) {
  if (!rom_text(a, d.video_rom_segment, 0x25, "AHEAD")) return {};
  // The enable value must be written first, since the same register is then read back to tell the
  // two versions apart.
  write_indexed(a, GRAPHICS_PORT, AHEAD_GC_ENABLE, AHEAD_ENABLE);
  const std::uint8_t v = read_indexed(a, GRAPHICS_PORT, AHEAD_GC_ENABLE);
  if (v == 0x21) return CardKind::aheadb;
  if (v == 0x20) return CardKind::aheada;
  return {};
}

std::optional<CardKind> probe_zymos(DisplayState& d, DisplayAdapter& a) {
  if (rom_text(a, d.video_rom_segment, 0x70, "ZYMOS CORP")) return CardKind::zymos;
  return {};
}

std::optional<CardKind> probe_trident(DisplayState& d, DisplayAdapter& a) {
  const std::uint8_t v = read_indexed(a, SEQUENCER_PORT, TRIDENT_SEQ_VERSION);
  if (v != 0x23 && v != 0x13 && (v < 0x02 || v > 0x04)) return {};
  // Keeps the low three bits, so 13h and 23h are both stored as version 3, while 02h to 04h stay
  // as they are.
  d.trident_version = v & 7;
  // The low two bits tell the memory: 0 is 256 KB, too little for 640 x 480.
  d.extended_chipset = (read_indexed(a, CRT_PORT, TRIDENT_CRT_MEMORY) & 3) != 0;
  return CardKind::trident;
}

std::optional<CardKind> probe_oak(DisplayState& d, DisplayAdapter& a) {
  if (rom_text(a, d.video_rom_segment, 0x08, "OAK VGA")) return CardKind::oak;
  return {};
}

std::optional<CardKind> probe_standard_vga(DisplayState& d, DisplayAdapter& a) {
  std::array<std::uint8_t, 64> state{};
  VideoBiosCall call{.ax = 0x1B00};
  a.video_bios(call, state);
  if (call.al() != 0x1B) return {};
  // Overrides the full-memory assumption that the detector makes before calling a probe.
  d.extended_chipset = false;
  return CardKind::stdvga;
}

int detect_display_adapter(DisplayState& d, DisplayAdapter& a) {
  d.adapter_kind = CardKind::none;
  std::uint16_t rom = static_cast<std::uint16_t>(a.peek(platform::BIOS_DATA_SEGMENT, platform::SAVE_POINTER_OFFSET) |
                                                 a.peek(platform::BIOS_DATA_SEGMENT, platform::SAVE_POINTER_OFFSET + 1) << 8);
  // A segment is expected with a zero low byte; otherwise the bytes are swapped, so 00C0h becomes
  // C000h.
  if (rom & 0xFF) rom = static_cast<std::uint16_t>(rom << 8 | rom >> 8);
  d.video_rom_segment = rom;
  // Several cards answer more than one probe: the first in the order decides. Every chipset
  // found is taken to have its full memory, unless its probe says otherwise.
  for (int order = 1; order <= static_cast<int>(DISPLAY_CARDS.size()); ++order) {
    for (const DisplayCard& card : DISPLAY_CARDS) {
      // Rank decides, not the position in the table. Entries without a probe, or ranked outside 1
      // to the table's size, are never tried.
      if (card.probe_order != order || !card.probe) continue;
      d.extended_chipset = true;
      if (const std::optional<CardKind> found = card.probe(d, a)) {
        // The kind comes from the probe, not from the table entry, because one probe can report
        // several kinds: the Genoa probe may answer tseng.
        d.adapter_kind = *found;
        return 1;
      }
    }
  }
  // The loop leaves the flag set for the last probe tried, so it is cleared when nothing was
  // found.
  d.extended_chipset = false;
  return 0;
}

}  // namespace qf
