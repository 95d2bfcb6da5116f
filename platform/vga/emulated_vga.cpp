/*
 * Emulates a VGA adapter at the level a program sees: BIOS calls, ports, the memory window and the
 * picture on the monitor. Each BIOS call and port access is offered first to the card's
 * Personality, and the standard VGA behaviour follows only if the card declines it. Mode setting
 * loads the register arrays, port writes change them, and both the window accesses and frame()
 * work from them, so a program that reprograms the registers sees the effect. Display memory is
 * one byte array that the planar, packed and extended modes share, with the four planes
 * interleaved. configure() builds the whole state and must run before anything else.
 */
#include "platform/vga/emulated_vga.h"

#include <algorithm>
#include <cstring>

namespace qf::platform {

namespace {

// Bytes in one plane. Planar display addresses wrap at this size, whatever memory the card has.
constexpr std::uint32_t PLANE_SIZE = 0x10000;

// Standard VGA ports.
constexpr std::uint16_t ATTR_PORT = 0x3C0, ATTR_READ = 0x3C1, MISC_WRITE = 0x3C2, SEQ_INDEX = 0x3C4,
                        SEQ_DATA = 0x3C5, PEL_MASK = 0x3C6, DAC_READ_INDEX = 0x3C7, DAC_WRITE_INDEX = 0x3C8,
                        DAC_DATA = 0x3C9, MISC_READ = 0x3CC, GR_INDEX = 0x3CE, GR_DATA = 0x3CF,
                        CRT_INDEX = 0x3D4, CRT_DATA = 0x3D5, STATUS = 0x3DA, MONO_CRT_INDEX = 0x3B4,
                        MONO_CRT_DATA = 0x3B5, MONO_STATUS = 0x3BA;

// Register values of the standard modes: sequencer 0-4, CRT controller 0-18h, graphics 0-8,
// attribute controller 0-14h.
struct ModeTable {
  // The arrays are copied by position, so an entry's place in its list is its register number.
  std::uint8_t misc;
  std::array<std::uint8_t, 5> seq;
  std::array<std::uint8_t, 25> crt;
  std::array<std::uint8_t, 9> gr;
  std::array<std::uint8_t, 21> attr;
};

// The height comes out of CRT registers 12h and 07h: DFh with bit 1 of 3Eh as bit 8 gives 1DFh, or
// 479, the last of 480 lines.
constexpr ModeTable MODE_12{0xE3,
                            {0x03, 0x01, 0x0F, 0x00, 0x06},
                            {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0B, 0x3E, 0x00, 0x40, 0x00, 0x00, 0x00,
                             0x00, 0x00, 0x00, 0xEA, 0x8C, 0xDF, 0x28, 0x00, 0xE7, 0x04, 0xE3, 0xFF},
                            {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
                            {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
                             0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x01, 0x00, 0x0F, 0x00, 0x00}};

// This shows 400 scan lines, but the 41h in CRT register 09h draws each row twice, giving 200. Bit
// 3 of sequencer register 4 (0Eh) selects the linear byte layout.
constexpr ModeTable MODE_13{0x63,
                            {0x03, 0x01, 0x0F, 0x00, 0x0E},
                            {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
                             0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
                            {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
                            {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
                             0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00}};

// Graphics register 6 is 0Eh, with bit 0 clear, which makes frame() return an empty picture.
constexpr ModeTable MODE_3{0x67,
                           {0x03, 0x00, 0x03, 0x00, 0x02},
                           {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
                            0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
                           {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
                           {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
                            0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00}};

std::uint8_t rotate_right(std::uint8_t v, int n) {
  // The byte is widened to int before shifting, so n = 0 is valid and gives v back. 81h rotated by
  // 1 gives C0h.
  return static_cast<std::uint8_t>(((v >> n) | (v << (8 - n))) & 0xFF);
}

// The BIOS's power-on DAC: the 64 colours of the attribute palette, then a grey ramp.
void default_dac(std::array<std::uint8_t, 768>& dac) {
  for (int i = 0; i < 256; ++i) {
    std::uint8_t r, g, b;
    if (i < 64) {
      // Bits 0-2 add two thirds of full intensity to blue, green and red, and bits 3-5 add one
      // third. Entry 14h has bits 2 and 4 set and gives 42, 21, 0: the brown that the palettes
      // above use for colour 6.
      r = static_cast<std::uint8_t>(((i >> 2) & 1) * 42 + ((i >> 5) & 1) * 21);
      g = static_cast<std::uint8_t>(((i >> 1) & 1) * 42 + ((i >> 4) & 1) * 21);
      b = static_cast<std::uint8_t>((i & 1) * 42 + ((i >> 3) & 1) * 21);
    } else {
      // Entry 64 gives 0 and entry 255 gives 63, the full range of a 6-bit DAC.
      r = g = b = static_cast<std::uint8_t>((i - 64) * 63 / 191);
    }
    const auto at = static_cast<std::size_t>(i) * 3;
    dac[at] = r;
    dac[at + 1] = g;
    dac[at + 2] = b;
  }
}

}  // namespace

EmulatedVga::EmulatedVga(const AdapterSpec& spec) { configure(spec); }

// Also serves to change the card later: everything that depends on the card is rebuilt. The
// personality must exist before the memory is sized, because it supplies the default when the
// specification gives none.
void EmulatedVga::configure(const AdapterSpec& spec) {
  spec_ = spec;
  personality_ = make_personality(spec);
  const int kb = spec.memory_kb > 0 ? spec.memory_kb : personality_->default_memory_kb();
  // 256 KB is the floor because planar accesses are not wrapped: offset FFFFh in plane 3 is byte
  // 262143, the last of 256 KB.
  memory_.assign(static_cast<std::size_t>(std::max(kb, 256)) * 1024, 0);
  rom_.fill(0);
  // An adapter ROM opens with 55h AAh and its length in 512-byte blocks.
  rom_[0] = 0x55;
  rom_[1] = 0xAA;
  rom_[2] = static_cast<std::uint8_t>(ROM_SIZE / 512);
  regs_ = {};
  save_pointer_segment_ = ROM_SEGMENT;
  reset_registers();
  set_mode(3);
  // Installed last, since the steps above clear the ROM and the registers that the card fills with
  // its own identifying values.
  personality_->install(*this);
}

// Display memory, the miscellaneous output and the current mode are not touched here; configure()
// and set_mode() deal with those.
void EmulatedVga::reset_registers() {
  for (auto& r : regs_) r.fill(0);
  attr_.fill(0);
  latch_.fill(0);
  index_[0] = index_[1] = index_[2] = 0;
  attr_index_ = 0;
  attr_flip_ = false;
  dac_write_ = dac_read_ = 0;
  default_dac(dac_);
}

void EmulatedVga::put_rom_text(std::uint16_t offset, std::string_view text) {
  // Text that runs past the end of the ROM is cut off, and no terminating zero is added.
  for (char c : text)
    if (offset < ROM_SIZE) rom_[offset++] = static_cast<std::uint8_t>(c);
}

bool EmulatedVga::set_mode(int mode) {
  const ModeTable* table = nullptr;
  // The text modes share one table; only the number kept in mode_ tells them apart.
  if (mode <= 3 || mode == 7) table = &MODE_3;
  else if (mode == 0x12) table = &MODE_12;
  else if (mode == 0x13) table = &MODE_13;
  if (table == nullptr) {
    // Only numbers without a table reach the card's list. set_extended_mode() calls back with 13h,
    // which has a table, so the two do not recurse further.
    for (const ExtendedMode& m : personality_->extended_modes())
      if (m.number == mode) return set_extended_mode(m);
    return false;  // the BIOS does not know the mode and leaves the display as it is
  }
  misc_ = table->misc;
  // In regs_ and index_, 0 is the sequencer, 1 the graphics controller and 2 the CRT controller.
  // Only the standard registers are reloaded, so a card's own registers keep their values through
  // a mode change.
  for (std::size_t i = 0; i < table->seq.size(); ++i) regs_[0][i] = table->seq[i];
  for (std::size_t i = 0; i < table->crt.size(); ++i) regs_[2][i] = table->crt[i];
  for (std::size_t i = 0; i < table->gr.size(); ++i) regs_[1][i] = table->gr[i];
  attr_ = table->attr;
  default_dac(dac_);
  std::fill(memory_.begin(), memory_.end(), std::uint8_t{0});
  mode_ = mode;
  kind_ = table == &MODE_3 ? ModeKind::text : table == &MODE_12 ? ModeKind::planar16 : ModeKind::packed256;
  return true;
}

bool EmulatedVga::set_extended_mode(const ExtendedMode& m, int bytes_per_line) {
  // Checked before anything changes, so a refused mode leaves the display as it was. 640 x 480
  // needs 307200 bytes and fails on 262144; 640 x 400 needs 256000 and fits.
  if (static_cast<std::uint32_t>(bytes_per_line) * static_cast<std::uint32_t>(m.height) > memory_size()) return false;
  // Mode 13h supplies the 256-colour setup, the default DAC and cleared memory. It also sets mode_
  // and kind_, so those must be overwritten after this call.
  set_mode(0x13);
  // 640 pixels need twice the dot clock of mode 13h: eight pixels a character clock.
  regs_[2][0x01] = static_cast<std::uint8_t>(m.width / 8 - 1);
  const int last_line = m.height - 1;
  // Bits 8 and 9 of the last line go to bits 1 and 6 of register 07h. For 480 lines, 479 is 1DFh:
  // DFh here, bit 1 set and bit 6 clear. The array is written directly because a port write would
  // meet the protection that mode 13h turns on.
  regs_[2][0x12] = static_cast<std::uint8_t>(last_line & 0xFF);
  regs_[2][0x07] = static_cast<std::uint8_t>((regs_[2][0x07] & ~0x42) | ((last_line >> 8) & 1) << 1 |
                                             ((last_line >> 9) & 1) << 6);
  // One scan line per row, in place of the doubling in mode 13h.
  regs_[2][0x09] = 0x40;
  // Counted in units of 8 bytes: 640 gives 80, which frame() multiplies back.
  regs_[2][0x13] = static_cast<std::uint8_t>(bytes_per_line / 8);
  mode_ = m.number;
  kind_ = ModeKind::extended256;
  return true;
}

// ---- BIOS

void EmulatedVga::video_bios(VideoBiosCall& call, std::span<std::uint8_t> buffer) {
  if (personality_->video_bios(*this, call, buffer)) return;
  standard_bios(call, buffer);
}

void EmulatedVga::standard_bios(VideoBiosCall& call, std::span<std::uint8_t> buffer) {
  const int ah = call.ax >> 8;
  if (ah == 0x00) {
    // Bit 7 of AL is a flag, not part of the mode number. The result is not passed on: after an
    // unknown mode the caller has to ask for the current mode to notice.
    set_mode(call.al() & 0x7F);
    return;
  }
  if (ah == 0x0F) {
    // AH returns the columns and AL the mode; the line after clears BH, the active page.
    call.ax = static_cast<std::uint16_t>((kind_ == ModeKind::text ? 80 : 40) << 8 | (mode_ & 0xFF));
    call.bx &= 0x00FF;
    return;
  }
  if (!personality_->is_vga()) return;  // an older BIOS: the VGA functions are unknown
  switch (call.ax) {
    case 0x1002:
      // The block holds 16 palette entries, then the border colour, which belongs in attribute
      // register 11h. A shorter buffer sets only what it contains.
      for (std::size_t i = 0; i < 16 && i < buffer.size(); ++i) attr_[i] = buffer[i] & 0x3F;
      if (buffer.size() > 16) attr_[0x11] = buffer[16];
      return;
    case 0x1010: {
      const std::size_t at = static_cast<std::size_t>(call.bx & 0xFF) * 3;
      // Red comes in DH, green in CH and blue in CL, each cut to the DAC's 6 bits.
      dac_[at] = static_cast<std::uint8_t>((call.dx >> 8) & 0x3F);
      dac_[at + 1] = static_cast<std::uint8_t>((call.cx >> 8) & 0x3F);
      dac_[at + 2] = static_cast<std::uint8_t>(call.cx & 0x3F);
      return;
    }
    case 0x1012:
    case 0x1017: {
      const std::size_t first = call.bx & 0xFF;
      // Clipped at the end of the DAC: first entry 250 with a count of 10 covers 6 entries. The
      // loop also stops at the end of the buffer, so a partial block is possible.
      const std::size_t count = std::min<std::size_t>(call.cx, 256 - first);
      for (std::size_t i = 0; i < count * 3 && i < buffer.size(); ++i) {
        if (call.ax == 0x1012) dac_[first * 3 + i] = buffer[i] & 0x3F;
        else buffer[i] = dac_[first * 3 + i];
      }
      return;
    }
    case 0x1B00:
      // A buffer too small for the 64-byte state block leaves AX unchanged. AL = 1Bh, set at the
      // end, is how a caller knows that the function exists.
      if (buffer.size() < 64) return;
      std::fill(buffer.begin(), buffer.begin() + 64, std::uint8_t{0});
      buffer[0] = 0x00;  // static functionality table at C000:0400
      buffer[1] = 0x04;
      buffer[2] = 0x00;
      buffer[3] = 0xC0;
      buffer[4] = static_cast<std::uint8_t>(mode_ & 0xFF);
      buffer[5] = kind_ == ModeKind::text ? 80 : 40;
      buffer[0x22] = 25;
      call.ax = (call.ax & 0xFF00) | 0x1B;
      return;
    default:
      return;
  }
}

void EmulatedVga::far_call(std::uint16_t segment, std::uint16_t offset, VideoBiosCall& registers) {
  personality_->far_call(*this, segment, offset, registers);
}

// ---- ports

bool EmulatedVga::exists(RegisterFile file, std::uint8_t index) const {
  // A register that does not exist reads as FFh and stores nothing. The card is asked each time
  // because its answer can change, for instance after an unlock.
  const bool standard = file == RegisterFile::sequencer ? index <= 4
                        : file == RegisterFile::graphics ? index <= 8
                                                          : index <= 0x18;
  return standard || personality_->has_register(*this, file, index);
}

std::uint8_t EmulatedVga::read_indexed(RegisterFile file, std::uint8_t index) {
  // The card comes first because a read can itself change its state: on the Trident chips, reading
  // the version register switches the register set.
  if (auto v = personality_->read_register(*this, file, index)) return *v;
  return exists(file, index) ? reg(file, index) : 0xFF;
}

void EmulatedVga::write_indexed(RegisterFile file, std::uint8_t index, std::uint8_t value) {
  // CRT registers 0-7 are write-protected while bit 7 of register 11h is set (all but the
  // line-compare bit of register 7).
  if (file == RegisterFile::crt && index <= 7 && (reg(file, 0x11) & 0x80)) {
    // The early return also means that the card is not told of a write to a protected register.
    if (index == 7) reg(file, 7) = static_cast<std::uint8_t>((reg(file, 7) & ~0x10) | (value & 0x10));
    return;
  }
  if (exists(file, index)) reg(file, index) = value;
  // Reported even when nothing was stored. The Video 7 unlock depends on this: its register 06h is
  // not among the registers that exist, so the key arrives only here.
  personality_->wrote_register(*this, file, index, value);
}

void EmulatedVga::out(std::uint16_t port, std::uint8_t value) {
  if (personality_->out(*this, port, value)) return;
  switch (port) {
    case ATTR_PORT:
      // One port takes index and data in turn. attr_flip_ tells which comes next, and reading the
      // status port resets it to index.
      if (!attr_flip_) {
        attr_index_ = value & 0x1F;
      } else if (attr_index_ < attr_.size()) {
        attr_[attr_index_] = value;
      }
      attr_flip_ = !attr_flip_;
      return;
    case MISC_WRITE: misc_ = value; return;
    case SEQ_INDEX: index_[0] = value; return;
    case SEQ_DATA: write_indexed(RegisterFile::sequencer, index_[0], value); return;
    case GR_INDEX: index_[1] = value; return;
    case GR_DATA: write_indexed(RegisterFile::graphics, index_[1], value); return;
    case CRT_INDEX: case MONO_CRT_INDEX: index_[2] = value; return;
    case CRT_DATA: case MONO_CRT_DATA: write_indexed(RegisterFile::crt, index_[2], value); return;
    case PEL_MASK: return;
    // The position counts single components, three to a colour. Reads and writes keep separate
    // positions.
    case DAC_READ_INDEX: dac_read_ = value * 3; return;
    case DAC_WRITE_INDEX: dac_write_ = value * 3; return;
    case DAC_DATA:
      dac_[static_cast<std::size_t>(dac_write_)] = value & 0x3F;
      // Three writes fill one colour and move on to the next; after component 767 the position
      // returns to 0.
      dac_write_ = (dac_write_ + 1) % 768;
      return;
    default: return;
  }
}

std::uint8_t EmulatedVga::in(std::uint16_t port) {
  if (auto v = personality_->in(*this, port)) return *v;
  switch (port) {
    case ATTR_PORT: return attr_index_;
    case ATTR_READ: return attr_index_ < attr_.size() ? attr_[attr_index_] : 0xFF;
    case MISC_READ: return misc_;
    case SEQ_INDEX: return index_[0];
    case SEQ_DATA: return read_indexed(RegisterFile::sequencer, index_[0]);
    case GR_INDEX: return index_[1];
    case GR_DATA: return read_indexed(RegisterFile::graphics, index_[1]);
    case CRT_INDEX: case MONO_CRT_INDEX: return index_[2];
    case CRT_DATA: case MONO_CRT_DATA: return read_indexed(RegisterFile::crt, index_[2]);
    case PEL_MASK: return 0xFF;
    case DAC_DATA: {
      const std::uint8_t v = dac_[static_cast<std::size_t>(dac_read_)];
      dac_read_ = (dac_read_ + 1) % 768;
      return v;
    }
    // Bits 0 and 3 are both set, so the display always reports blanking and vertical retrace, and
    // a wait for retrace to begin ends at once.
    case STATUS: case MONO_STATUS: attr_flip_ = false; return 0x09;
    default: return 0xFF;
  }
}

// ---- memory

std::uint8_t EmulatedVga::peek(std::uint16_t segment, std::uint16_t offset) {
  // Comparing linear addresses lets different segment and offset pairs reach the same byte, as in
  // real mode.
  const std::uint32_t linear = static_cast<std::uint32_t>(segment) * 16 + offset;
  const std::uint32_t rom = static_cast<std::uint32_t>(ROM_SEGMENT) * 16;
  if (linear >= rom && linear < rom + ROM_SIZE) return rom_[linear - rom];
  const std::uint32_t save = static_cast<std::uint32_t>(BIOS_DATA_SEGMENT) * 16 + SAVE_POINTER_OFFSET;
  // Of the BIOS data area only this word exists, low byte first. Other addresses outside the ROM
  // read as 0.
  if (linear == save) return static_cast<std::uint8_t>(save_pointer_segment_ & 0xFF);
  if (linear == save + 1) return static_cast<std::uint8_t>(save_pointer_segment_ >> 8);
  return 0;
}

void EmulatedVga::planar_write(std::uint32_t at, std::uint8_t value) {
  const auto& gr = regs_[1];
  const int write_mode = gr[5] & 3;
  const int rotate = gr[3] & 7;
  const int func = (gr[3] >> 3) & 3;
  std::uint8_t mask = gr[8];
  const std::uint8_t rotated = rotate_right(value, rotate);
  // In write mode 3 the rotated data narrows the bit mask, and the colour comes from the set/reset
  // register instead.
  if (write_mode == 3) mask = static_cast<std::uint8_t>(mask & rotated);
  for (int p = 0; p < 4; ++p) {
    // Planes switched off in the sequencer's map mask keep their contents.
    if (!(regs_[0][2] & (1 << p))) continue;
    const std::uint8_t latch = latch_[static_cast<std::size_t>(p)];
    std::uint8_t d;
    if (write_mode == 1) {
      // Write mode 1 copies the latches unchanged, so a program must first read the source byte
      // through planar_read() to fill them.
      d = latch;
    } else {
      // Planes enabled in register 1 take a solid 00h or FFh from register 0; the others take the
      // rotated data. With 0Fh in register 1 and 05h in register 0, planes 0 and 2 get FFh and
      // planes 1 and 3 get 00h.
      if (write_mode == 0) d = (gr[1] & (1 << p)) ? ((gr[0] & (1 << p)) ? 0xFF : 0x00) : rotated;
      else if (write_mode == 2) d = (value & (1 << p)) ? 0xFF : 0x00;
      else d = (gr[0] & (1 << p)) ? 0xFF : 0x00;
      switch (func) {
        case 1: d = d & latch; break;
        case 2: d = d | latch; break;
        case 3: d = d ^ latch; break;
        default: break;
      }
      // Bits outside the mask come from the latch, not from memory, so they survive only if this
      // address was read last. Mask 80h, data FFh and latch 0Fh give 8Fh.
      d = static_cast<std::uint8_t>((d & mask) | (latch & ~mask));
    }
    memory_[static_cast<std::size_t>(at) * 4 + static_cast<std::size_t>(p)] = d;
  }
}

std::uint8_t EmulatedVga::planar_read(std::uint32_t at) {
  // All four latches are loaded whichever plane is returned, because the next planar_write() may
  // need them.
  for (std::size_t p = 0; p < 4; ++p) latch_[p] = memory_[static_cast<std::size_t>(at) * 4 + p];
  return latch_[regs_[1][4] & 3];
}

std::uint8_t EmulatedVga::read_window(std::uint16_t segment, std::uint16_t offset) {
  if (kind_ == ModeKind::extended256) {
    if (!personality_->answers_segment(segment)) return 0xFF;
    // The bank base may lie beyond the memory, so the sum wraps at its size.
    return memory_[(personality_->read_base(*this) + offset) % memory_.size()];
  }
  if (segment != GRAPHICS_SEGMENT || kind_ == ModeKind::text) return 0xFF;
  // With bit 3 set, offsets run straight through memory. As the planes are interleaved, offset 5
  // is also plane 1 of planar address 1, so both layouts address the same bytes.
  if (regs_[0][4] & 0x08) return memory_[offset];
  return planar_read(offset);
}

void EmulatedVga::write_window(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
  if (kind_ == ModeKind::extended256) {
    if (personality_->answers_segment(segment))
      memory_[(personality_->write_base(*this) + offset) % memory_.size()] = value;
    return;
  }
  if (segment != GRAPHICS_SEGMENT || kind_ == ModeKind::text) return;
  if (regs_[0][4] & 0x08) {
    // The low two bits of the offset name the plane, and the map mask still applies.
    if (regs_[0][2] & (1 << (offset & 3))) memory_[offset] = value;
    return;
  }
  planar_write(offset, value);
}

void EmulatedVga::write_window(std::uint16_t segment, std::uint16_t offset, std::span<const std::uint8_t> bytes) {
  if (kind_ == ModeKind::extended256 && personality_->answers_segment(segment)) {
    // The bank is looked up once for the block. The result matches writing byte by byte, including
    // the wrap handled below.
    const std::size_t at = (personality_->write_base(*this) + offset) % memory_.size();
    if (at + bytes.size() <= memory_.size()) {
      std::copy(bytes.begin(), bytes.end(), memory_.begin() + static_cast<std::ptrdiff_t>(at));
      return;
    }
    std::size_t next = at;
    for (std::uint8_t b : bytes) memory_[next++ % memory_.size()] = b;
    return;
  }
  DisplayAdapter::write_window(segment, offset, bytes);
}

// ---- what the monitor shows

Frame EmulatedVga::frame() const {
  Frame f;
  const auto& crt = regs_[2];
  if (!(regs_[1][6] & 1)) return f;  // an alphanumeric mode
  // The ten-bit number of the last line is gathered from three places, and one is added to make a
  // count.
  const int lines = (crt[0x12] | ((crt[0x07] >> 1) & 1) << 8 | ((crt[0x07] >> 6) & 1) << 9) + 1;
  // Each row may cover several scan lines, and bit 7 doubles that. Mode 13h: 400 lines at 2 per
  // row give 200 rows.
  const int scan = ((crt[0x09] & 0x1F) + 1) * ((crt[0x09] & 0x80) ? 2 : 1);
  f.height = lines / scan;
  const std::uint32_t start = static_cast<std::uint32_t>(crt[0x0C] << 8 | crt[0x0D]);
  const bool colour256 = (attr_[0x10] & 0x40) != 0;
  // Standard 256-colour modes show four pixels a character clock: 80 clocks give 320.
  // Sixteen-colour and extended modes show eight, giving 640.
  const bool eight_per_clock = kind_ == ModeKind::extended256 || !colour256;
  f.width = (crt[0x01] + 1) * (eight_per_clock ? 8 : 4);
  f.rgb.resize(static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height) * 3);
  const std::size_t size = memory_.size();
  auto put = [&](std::size_t pixel, std::uint8_t index) {
    const std::size_t at = static_cast<std::size_t>(index) * 3;
    // The components stay in the DAC's 0-63 range; they are not scaled to 8 bits.
    f.rgb[pixel * 3] = dac_[at];
    f.rgb[pixel * 3 + 1] = dac_[at + 1];
    f.rgb[pixel * 3 + 2] = dac_[at + 2];
  };
  std::size_t pixel = 0;
  if (colour256) {
    const std::size_t stride = static_cast<std::size_t>(crt[0x13]) * 8;
    const auto width = static_cast<std::size_t>(f.width);
    std::uint8_t* out = f.rgb.data();
    std::array<std::uint32_t, 256> colours{};
    // Copying bytes rather than shifting keeps red, green, blue order in memory on any machine.
    for (std::size_t i = 0; i < colours.size(); ++i) std::memcpy(&colours[i], dac_.data() + i * 3, 3);
    for (int y = 0; y < f.height; ++y) {
      // The start address counts planar addresses, each holding four pixels here, hence the factor
      // of 4.
      const std::size_t row = (start * 4 + static_cast<std::size_t>(y) * stride) % size;
      if (row + width <= size) {
        // The common case, a row that does not wrap round the end of memory.
        // Each colour is stored as four bytes whose last the next pixel overwrites.
        const std::uint8_t* in = memory_.data() + row;
        // Stops one pixel short: a four-byte store for the last pixel of the last row would run
        // past the end of the picture.
        for (std::size_t x = 0; x + 1 < width; ++x, out += 3) std::memcpy(out, &colours[in[x]], 4);
        std::memcpy(out, &colours[in[width - 1]], 3);
        out += 3;
        // put() goes by pixel and the fast path by out. Both are advanced in each branch, since
        // rows of either kind can follow one another.
        pixel += width;
      } else {
        for (std::size_t x = 0; x < width; ++x, out += 3) put(pixel++, memory_[(row + x) % size]);
      }
    }
    return f;
  }
  // Here the register counts words: 28h gives 80 bytes, or 640 pixels of one bit per plane.
  const std::size_t stride = static_cast<std::size_t>(crt[0x13]) * 2;
  const std::uint8_t enable = attr_[0x12] & 0x0F;
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) {
      const std::size_t at = (start + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x / 8)) % PLANE_SIZE;
      // The leftmost pixel is the top bit, and plane p supplies bit p of the colour number.
      const int bit = 7 - (x & 7);
      int c = 0;
      for (int p = 0; p < 4; ++p) c |= ((memory_[at * 4 + static_cast<std::size_t>(p)] >> bit) & 1) << p;
      c &= enable;
      int index = attr_[static_cast<std::size_t>(c)] & 0x3F;
      // The 4-bit colour becomes a DAC index through the palette. With bit 7 of register 10h set,
      // register 14h replaces index bits 4-5; its bits 2-3 supply index bits 6-7 either way, so a
      // value of 04h adds 40h.
      if (attr_[0x10] & 0x80) index = (index & 0x0F) | (attr_[0x14] & 0x03) << 4;
      index |= (attr_[0x14] & 0x0C) << 4;
      put(pixel++, static_cast<std::uint8_t>(index));
    }
  }
  return f;
}

}  // namespace qf::platform
