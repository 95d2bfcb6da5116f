/*
 * Sets the picture modes of VGA and Super VGA cards through the BIOS and the registers, then moves
 * banks, loads palettes and writes pixels. For a banked picture the caller runs set_image_mode,
 * sets d.bank to 0 and calls next_bank once before the first write, then again whenever the window
 * is full. next_bank reaches the card's routine through display_card, and the bank routines here
 * share the signature it calls. The 360 x 480 mode and the 16-colour rows use no banks; they pick
 * pixels by plane and bit mask.
 */
#include "figures/graphics_modes.h"

#include <array>

#include "figures/vga_ports.h"

namespace qf {

namespace {

using platform::DisplayAdapter;
using platform::GRAPHICS_SEGMENT;
using platform::VideoBiosCall;

std::uint8_t low(int v) { return static_cast<std::uint8_t>(v & 0xFF); }

// The mask keeps AH at 0, the BIOS function that sets a mode, so only the low byte of the mode
// counts.
void bios_set_mode(DisplayAdapter& a, int mode) {
  VideoBiosCall call{.ax = static_cast<std::uint16_t>(mode & 0xFF)};
  a.video_bios(call, {});
}

// The mode the BIOS reports as current, from its state block.
int current_mode(DisplayAdapter& a) {
  std::array<std::uint8_t, 64> state{};
  VideoBiosCall call{.ax = 0x1B00};
  a.video_bios(call, state);
  return state[4];
}

void everex_mode(DisplayState& d, DisplayAdapter& a) {
  VideoBiosCall call{.ax = 0x0070, .bx = 0x0030};
  a.video_bios(call, {});
  // One board has no bank routine of its own; the registers are written directly there.
  if ((d.everex_board & 0xFFF0) == 0x6730) return;
  call = {.ax = 0x7000, .bx = 4};
  a.video_bios(call, {});
  // ES:DI is taken as the routine's address only when AL comes back as 70h; otherwise bank_everex
  // keeps to the registers.
  if (call.al() != 0x70) return;
  d.everex_routine = true;
  d.everex_routine_segment = call.es;
  d.everex_routine_offset = call.di;
}

}  // namespace

// Times 9 copies a bank of 0 to 7 into bits 0-2 and 3-5, so reads and writes use the same bank:
// bank 2 gives 12h, and 52h goes out.
void bank_tseng(DisplayState&, DisplayAdapter& a, std::uint8_t b) {
  a.out(TSENG_SEGMENT_SELECT, low(0x40 | ((b * 9) & 0x3F)));
}

// The two key writes must come before the segment select. Times 11h puts the bank in both nibbles:
// bank 3 writes 33h.
void bank_tseng4(DisplayState&, DisplayAdapter& a, std::uint8_t b) {
  a.out(TSENG4_HERCULES_COMPAT, TSENG4_KEY_COMPAT);
  a.out(TSENG4_MODE_CONTROL, TSENG4_KEY_MODE);
  a.out(TSENG_SEGMENT_SELECT, low((b & 0x0F) * 0x11));
}

// The bank counter counts in 4 KB units here.
void bank_paradise(DisplayState&, DisplayAdapter& a, std::uint8_t b) {
  write_indexed(a, GRAPHICS_PORT, PARADISE_GC_LOCK, PARADISE_UNLOCK);
  write_indexed(a, GRAPHICS_PORT, PARADISE_GC_BANK, b);
  write_indexed(a, GRAPHICS_PORT, PARADISE_GC_LOCK, PARADISE_RELOCK);
}

// Bit 1 of the bank goes out inverted: bank 0 writes 2 and bank 3 writes 1.
void bank_zymos(DisplayState&, DisplayAdapter& a, std::uint8_t b) {
  read_indexed(a, SEQUENCER_PORT, TRIDENT_SEQ_VERSION);  // reading it selects the new register set
  write_indexed(a, SEQUENCER_PORT, TRIDENT_SEQ_MODE_CONTROL_1, low(b ^ 2));
}

// As the Zymos, and at the first bank the graphics controller's memory map made 64 KB at A000h.
void bank_trident(DisplayState& d, DisplayAdapter& a, std::uint8_t b) {
  if (b == 0) write_indexed(a, GRAPHICS_PORT, GC_MISC, low((read_indexed(a, GRAPHICS_PORT, GC_MISC) & 0xF7) | 0x04));
  bank_zymos(d, a, b);
}

void bank_genoa(DisplayState&, DisplayAdapter& a, std::uint8_t b) {
  write_indexed(a, SEQUENCER_PORT, GENOA_SEQ_BANK, low(0x40 | ((b * 9) & 0x3F)));
}

void bank_ahead(DisplayState&, DisplayAdapter& a, std::uint8_t b) {
  // The index the port held is put back at the end, as write_indexed leaves its own there.
  const std::uint8_t index = a.in(GRAPHICS_PORT);
  write_indexed(a, GRAPHICS_PORT, AHEAD_GC_BANK, low((b & 0x0F) * 0x11));
  a.out(GRAPHICS_PORT, index);
}

void bank_oak(DisplayState&, DisplayAdapter& a, std::uint8_t b) { write_indexed(a, OAK_INDEX_PORT, OAK_BANK, low(b * 0x11)); }

// The bank is spread over three registers: bit 0 in the bank bit, bit 1 in the misc output's page
// bit, bits 2-3 twice in the low nibble of the high register. Bank 6 gives 0, page bit set, and 5.
void bank_video7(DisplayState&, DisplayAdapter& a, std::uint8_t b) {
  write_indexed(a, SEQUENCER_PORT, VIDEO7_SEQ_EXTENSIONS, VIDEO7_EXTENSIONS_ON);
  write_indexed(a, SEQUENCER_PORT, VIDEO7_SEQ_BANK_BIT, b & 1);
  const std::uint8_t high = (b >> 2) & 3;
  const std::uint8_t f6 = read_indexed(a, SEQUENCER_PORT, VIDEO7_SEQ_BANK_HIGH);
  write_indexed(a, SEQUENCER_PORT, VIDEO7_SEQ_BANK_HIGH, low((f6 & 0xF0) | high | high << 2));
  a.out(MISC_OUTPUT_WRITE, low((a.in(MISC_OUTPUT_READ) & ~MISC_PAGE_BIT) | (b & 2) << 4));
}

void bank_ati(DisplayState&, DisplayAdapter& a, std::uint8_t b) {
  const std::uint8_t v = read_indexed(a, ATI_INDEX_PORT, ATI_BANK);
  // Only bits 1-4 carry the bank, the others keep what was read: bank 5 sets them to 0Ah.
  write_indexed(a, ATI_INDEX_PORT, ATI_BANK, low((v & 0xE1) | (b << 1 & 0x1E)));
}

void bank_chipstech(DisplayState&, DisplayAdapter& a, std::uint8_t b) {
  a.out(CHIPSTECH_SETUP, CHIPSTECH_SETUP_MODE);
  a.out(CHIPSTECH_ENABLE, CHIPSTECH_EXTENSIONS_ON);
  a.out(CHIPSTECH_SETUP, CHIPSTECH_SETUP_DONE);
  write_indexed(a, CHIPSTECH_INDEX_PORT, CHIPSTECH_BANK, low(b * 4));
}

// Through the routine the Everex BIOS handed out, else its registers directly.
void bank_everex(DisplayState& d, DisplayAdapter& a, std::uint8_t b) {
  if (d.everex_routine) {
    VideoBiosCall call{.dx = b};
    a.far_call(d.everex_routine_segment, d.everex_routine_offset, call);
    return;
  }
  // Without the routine, bit 0 of the bank goes to bit 7 of the control register and bit 1,
  // inverted, to the page bit: bank 2 clears both.
  const std::uint8_t v = read_indexed(a, SEQUENCER_PORT, EVEREX_SEQ_CONTROL);
  write_indexed(a, SEQUENCER_PORT, EVEREX_SEQ_CONTROL, low((v & 0x7F) | (b & 1) << 7));
  a.out(MISC_OUTPUT_WRITE, low((a.in(MISC_OUTPUT_READ) & ~MISC_PAGE_BIT) | ((b & 2) ? 0 : MISC_PAGE_BIT)));
}

// The window moves in steps of the BIOS's granularity.
void bank_vesa(DisplayState& d, DisplayAdapter& a, std::uint8_t b) {
  // With a 64 KB window and 4 KB granularity the step is 16, so bank 2 starts at position 32. A
  // granularity of 0 would divide by zero, so the bank number then serves as the position.
  const int step = d.vesa.granularity_kb > 0 ? d.vesa.window_kb / d.vesa.granularity_kb : 1;
  VideoBiosCall call{.ax = 0x4F05, .bx = static_cast<std::uint16_t>(d.vesa.window & 1),
                     .dx = static_cast<std::uint16_t>(b * step)};
  a.video_bios(call, {});
}

// A card whose memory is reached without banks: the counter alone moves.
void bank_ignored(DisplayState&, DisplayAdapter&, std::uint8_t) {}

// A VESA BIOS answers for itself in AX, and is asked for mode 101h whatever d.image_mode holds. On
// the other paths the mode is read back afterwards, and mode 13h also counts as success.
int set_image_mode(DisplayState& d, DisplayAdapter& a) {
  switch (display_card(d.adapter_kind).mode_bios) {
    case ModeBios::vesa: {
      VideoBiosCall call{.ax = 0x4F02, .bx = 0x101};
      a.video_bios(call, {});
      return call.ax == 0x004F ? 0 : 1;
    }
    case ModeBios::everex:
      everex_mode(d, a);
      break;
    case ModeBios::standard:
      bios_set_mode(a, d.image_mode);
      break;
  }
  const int mode = current_mode(a);
  return mode == (d.image_mode & 0xFF) || mode == 0x13 ? 0 : 1;
}

// d.bank holds the bank to map next, not the one mapped now: with a step of 16, the first call
// from 0 maps 0 and leaves 16. The counter wraps at 256, and stays put when -1 is returned.
int next_bank(DisplayState& d, DisplayAdapter& a) {
  const DisplayCard& card = display_card(d.adapter_kind);
  if (!card.bank) return -1;
  card.bank(d, a, d.bank);
  d.bank = low(d.bank + card.bank_step);
  return 0;
}

void load_dac_palette(DisplayAdapter& a, std::span<const std::uint8_t> palette) {
  // A palette shorter than 768 bytes leaves the remaining registers black; bytes beyond that are
  // ignored.
  std::array<std::uint8_t, PALETTE_BYTES> block{};
  for (std::size_t i = 0; i < block.size() && i < palette.size(); ++i) block[i] = palette[i];
  VideoBiosCall call{.ax = 0x1012, .bx = 0, .cx = 256};
  a.video_bios(call, block);
}

void set_identity_palette(DisplayAdapter& a) {
  // The seventeenth byte is the border colour, left at 0. With registers equal to their own
  // numbers, a 16-colour pixel value selects the DAC entry of the same number.
  std::array<std::uint8_t, 17> registers{};
  for (std::uint8_t i = 0; i < 16; ++i) registers[i] = i;
  VideoBiosCall call{.ax = 0x1002};
  a.video_bios(call, registers);
}

// Mode 13h comes first because the steps after it change only some of its registers.
void enter_mode_x(DisplayAdapter& a) {
  bios_set_mode(a, 0x13);
  write_indexed(a, SEQUENCER_PORT, SEQ_MEMORY_MODE, 0x06);  // chain-4 off
  write_indexed(a, SEQUENCER_PORT, SEQ_MAP_MASK, 0x0F);  // all four planes
  // 43200 is 90 bytes times 480 rows. With all planes enabled, each byte written clears four
  // pixels.
  for (std::uint16_t at = 0; at < 43200; at = static_cast<std::uint16_t>(at + 2)) {
    a.write_window(GRAPHICS_SEGMENT, at, 0);
    a.write_window(GRAPHICS_SEGMENT, static_cast<std::uint16_t>(at + 1), 0);
  }
  write_indexed(a, SEQUENCER_PORT, SEQ_RESET, 0x01);  // synchronous reset while the clock changes
  a.out(MISC_OUTPUT_WRITE, 0xE7);
  write_indexed(a, SEQUENCER_PORT, SEQ_RESET, 0x03);
  write_indexed(a, CRT_PORT, CRT_VERTICAL_RETRACE_END, low(read_indexed(a, CRT_PORT, CRT_VERTICAL_RETRACE_END) & 0x7F));  // unprotect 0-7
  // Register 11h follows 0-7 in the table because its value ACh sets the protect bit again.
  // Register 13h holds 2Dh, 45 words, which makes the 90-byte row that put_pixel_mode_x counts on.
  static constexpr std::array<std::array<std::uint8_t, 2>, 17> CRT{{
      {0x00, 0x6B}, {0x01, 0x59}, {0x02, 0x5A}, {0x03, 0x8E}, {0x04, 0x5E}, {0x05, 0x8A},
      {0x06, 0x0D}, {0x07, 0x3E}, {0x09, 0x40}, {0x10, 0xEA}, {0x11, 0xAC}, {0x12, 0xDF},
      {0x13, 0x2D}, {0x14, 0x00}, {0x15, 0xE7}, {0x16, 0x06}, {0x17, 0xE3},
  }};
  for (const auto& [index, value] : CRT) write_indexed(a, CRT_PORT, index, value);
}

// Four neighbouring pixels share an address, one in each plane. Pixel (5, 2) uses mask 2 and
// offset 181. The map mask stays on that plane afterwards.
void put_pixel_mode_x(DisplayAdapter& a, int x, int y, std::uint8_t colour) {
  if (x < 0 || x >= MODE_X_WIDTH || y < 0 || y >= MODE_X_HEIGHT) return;
  write_indexed(a, SEQUENCER_PORT, SEQ_MAP_MASK, low(1 << (x & 3)));
  a.write_window(GRAPHICS_SEGMENT, static_cast<std::uint16_t>(y * 90 + x / 4), colour);
}

// Each byte covers eight pixels, written one at a time through the bit mask. The latches loaded by
// the read supply the other seven, so skipping it would spoil pixels already drawn. Pixels missing
// from a short row become 0. The row number is not checked.
int write_row_16(DisplayAdapter& a, int y, std::span<const std::uint8_t> pixels) {
  write_indexed(a, GRAPHICS_PORT, GC_MODE, 0x02);  // write mode 2: the byte's colour into each plane
  const int row = y * 80;
  for (int i = 0; i < 80; ++i) {
    const auto at = static_cast<std::uint16_t>(row + i);
    for (int k = 0; k < 8; ++k) {
      const auto pixel = static_cast<std::size_t>(i * 8 + k);
      write_indexed(a, GRAPHICS_PORT, GC_BIT_MASK, low(0x80 >> k));
      a.read_window(GRAPHICS_SEGMENT, at);  // loads the latches
      a.write_window(GRAPHICS_SEGMENT, at, pixel < pixels.size() ? pixels[pixel] : std::uint8_t{0});
    }
  }
  write_indexed(a, GRAPHICS_PORT, GC_MODE, 0x10);
  write_indexed(a, GRAPHICS_PORT, GC_BIT_MASK, 0xFF);
  return 1;
}

}  // namespace qf
