#include "figures/display_detection.h"

#include <string_view>

#include "figures/vga_ports.h"

namespace qf {

namespace {

using platform::DisplayAdapter;
using platform::VideoBiosCall;

bool rom_text(DisplayAdapter& a, std::uint16_t segment, std::uint16_t offset, std::string_view text) {
  for (char c : text)
    if (a.peek(segment, offset++) != static_cast<std::uint8_t>(c)) return false;
  return true;
}

std::uint16_t rom_word(DisplayAdapter& a, std::uint16_t segment, std::uint16_t offset) {
  return static_cast<std::uint16_t>(a.peek(segment, offset) | a.peek(segment, static_cast<std::uint16_t>(offset + 1)) << 8);
}

// A VESA BIOS with mode 101h and a window the program can write through.
bool probe_vesa(DisplayState& d, DisplayAdapter& a) {
  VesaData& v = d.vesa;
  VideoBiosCall call{.ax = 0x4F00};
  a.video_bios(call, v.info);
  if (call.ax != 0x004F || std::string_view(reinterpret_cast<const char*>(v.info.data()), 4) != "VESA") return false;
  const std::uint16_t list_offset = le16(&v.info[0x0E]);
  const std::uint16_t list_segment = le16(&v.info[0x10]);
  bool has_mode = false;
  // A list without its end marker is not walked past the segment.
  for (std::uint32_t at = list_offset; at + 1 <= 0xFFFF; at += 2) {
    const std::uint16_t mode = rom_word(a, list_segment, static_cast<std::uint16_t>(at));
    if (mode == 0xFFFF) break;
    if (mode == 0x101) {
      has_mode = true;
      break;
    }
  }
  if (!has_mode) return false;
  call = {.ax = 0x4F01, .cx = 0x101};
  a.video_bios(call, v.mode_info);
  if (call.ax != 0x004F || !(v.mode_info[0] & 1)) return false;
  constexpr std::uint8_t USABLE = 0x05;  // exists and writable
  if ((v.mode_info[2] & USABLE) == USABLE) {
    v.window = 0;
    v.segment = le16(&v.mode_info[8]);
  } else if ((v.mode_info[3] & USABLE) == USABLE) {
    v.window = 1;
    v.segment = le16(&v.mode_info[0x0A]);
  } else {
    return false;
  }
  const int granularity = le16(&v.mode_info[4]);
  const int size = le16(&v.mode_info[6]);
  const int line = le16(&v.mode_info[0x10]);
  if (granularity > 0) v.granularity_kb = granularity;
  if (size > 0) v.window_kb = size;
  if (line > 0) v.bytes_per_line = line;
  return true;
}

bool probe_tseng(DisplayState& d, DisplayAdapter& a) {
  constexpr std::uint16_t SEGMENT_SELECT = 0x3CD;
  bool et4000 = false;
  const std::uint8_t saved33 = read_indexed(a, CRT_PORT, 0x33);
  write_indexed(a, CRT_PORT, 0x33, 0x0A);
  if ((read_indexed(a, CRT_PORT, 0x33) & 0x0F) == 0x0A) {
    write_indexed(a, CRT_PORT, 0x33, 0x05);
    if ((read_indexed(a, CRT_PORT, 0x33) & 0x0F) == 0x05) {
      et4000 = true;
      write_indexed(a, CRT_PORT, 0x33, saved33);
      a.out(0x3BF, 0x03);
      a.out(0x3D8, 0xA0);
    }
  }
  const std::uint8_t saved = a.in(SEGMENT_SELECT);
  a.out(SEGMENT_SELECT, static_cast<std::uint8_t>((saved & 0xC0) | 0x55));
  if (a.in(SEGMENT_SELECT) != 0x55) return false;
  a.out(SEGMENT_SELECT, 0xAA);
  if (a.in(SEGMENT_SELECT) != 0xAA) return false;
  a.out(SEGMENT_SELECT, saved);
  if (et4000) {
    d.adapter_kind = ADAPTER_TSENG4;
    d.bank_routine = BankRoutine::tseng4;
  } else {
    d.adapter_kind = rom_text(a, d.video_rom_segment, 0x40, "Tecmar") ? ADAPTER_TECMAR : ADAPTER_TSENG;
  }
  return true;
}

bool probe_genoa(DisplayState& d, DisplayAdapter& a) {
  const std::uint16_t rom = d.video_rom_segment;
  const std::uint16_t p = rom_word(a, rom, 0x37);
  if (a.peek(rom, p) != 0x77) return false;
  const std::uint8_t model = a.peek(rom, static_cast<std::uint16_t>(p + 1));
  // Cards with this table and these model bytes are Tseng chips under a Genoa BIOS.
  if (model == 0x33 || model == 0x55) {
    d.adapter_kind = ADAPTER_TSENG;
    return true;
  }
  if (rom_word(a, rom, static_cast<std::uint16_t>(p + 2)) != 0x9966) return false;
  d.adapter_kind = ADAPTER_GENOA;
  return true;
}

bool probe_ahead(DisplayState& d, DisplayAdapter& a) {
  if (!rom_text(a, d.video_rom_segment, 0x25, "AHEAD")) return false;
  write_indexed(a, GRAPHICS_PORT, 0x0F, 0x20);
  const std::uint8_t v = read_indexed(a, GRAPHICS_PORT, 0x0F);
  if (v == 0x21) d.adapter_kind = ADAPTER_AHEADB;
  else if (v == 0x20) d.adapter_kind = ADAPTER_AHEADA;
  else return false;
  return true;
}

bool probe_trident(DisplayState& d, DisplayAdapter& a) {
  const std::uint8_t v = read_indexed(a, SEQUENCER_PORT, 0x0B);
  if (v != 0x23 && v != 0x13 && (v < 0x02 || v > 0x04)) return false;
  d.adapter_kind = ADAPTER_TRIDENT;
  d.trident_version = v & 7;
  // The low two bits tell the memory: 0 is 256 KB, too little for 640 x 480.
  d.extended_chipset = (read_indexed(a, CRT_PORT, 0x1F) & 3) != 0;
  return true;
}

bool probe_standard_vga(DisplayState& d, DisplayAdapter& a) {
  std::array<std::uint8_t, 64> state{};
  VideoBiosCall call{.ax = 0x1B00};
  a.video_bios(call, state);
  if (call.al() != 0x1B) return false;
  d.adapter_kind = ADAPTER_STDVGA;
  d.extended_chipset = false;
  return true;
}

bool probe_chipsets(DisplayState& d, DisplayAdapter& a) {
  const std::uint16_t rom = d.video_rom_segment;
  if (rom_text(a, rom, 0x31, "761295520") && rom_text(a, rom, 0x40, "31")) {
    d.adapter_kind = ADAPTER_ATI;
    d.bank_routine = BankRoutine::ati;
    return true;
  }
  VideoBiosCall call{.ax = 0x7000};
  a.video_bios(call, {});
  if (call.al() == 0x70 && ((call.dx & 0xFFF0) == 0x6780 || (call.dx & 0xFFF0) == 0x2360)) {
    d.adapter_kind = ADAPTER_EVEREX;
    d.everex_board = call.dx;
    return true;
  }
  call = {.ax = 0x6F00};
  a.video_bios(call, {});
  if (call.bx == 0x5637) {
    d.adapter_kind = ADAPTER_VIDEO7;
    d.bank_routine = BankRoutine::video7;
    return true;
  }
  if (rom_text(a, rom, 0x7D, "VGA=") || rom_text(a, rom, 0x72, "PARADISE")) {
    d.adapter_kind = ADAPTER_PARADISE;
    return true;
  }
  call = {.ax = 0x5F00};
  a.video_bios(call, {});
  if (call.al() == 0x5F) {
    d.adapter_kind = ADAPTER_CHIPSTECH;
    d.bank_routine = BankRoutine::chipstech;
    return true;
  }
  if (probe_tseng(d, a) || probe_genoa(d, a) || probe_ahead(d, a)) return true;
  if (rom_text(a, rom, 0x70, "ZYMOS CORP")) {
    d.adapter_kind = ADAPTER_ZYMOS;
    return true;
  }
  if (probe_trident(d, a)) return true;
  if (rom_text(a, rom, 0x08, "OAK VGA")) {
    d.adapter_kind = ADAPTER_OAK;
    return true;
  }
  return false;
}

}  // namespace

int detect_display_adapter(DisplayState& d, DisplayAdapter& a) {
  d.adapter_kind = ADAPTER_NONE;
  d.extended_chipset = false;
  d.bank_routine = BankRoutine::none;
  if (probe_vesa(d, a)) {
    d.adapter_kind = ADAPTER_VESA;
    d.bank_routine = BankRoutine::vesa;
    d.extended_chipset = true;
    return 1;
  }
  std::uint16_t rom = static_cast<std::uint16_t>(a.peek(platform::BIOS_DATA_SEGMENT, platform::SAVE_POINTER_OFFSET) |
                                                 a.peek(platform::BIOS_DATA_SEGMENT, platform::SAVE_POINTER_OFFSET + 1) << 8);
  if (rom & 0xFF) rom = static_cast<std::uint16_t>(rom << 8 | rom >> 8);
  d.video_rom_segment = rom;
  // Every chipset found below is taken to have its full memory, unless it says otherwise.
  d.extended_chipset = true;
  if (probe_chipsets(d, a)) return 1;
  d.extended_chipset = false;
  if (probe_standard_vga(d, a)) return 1;
  d.adapter_kind = ADAPTER_NONE;
  return 0;
}

}  // namespace qf
