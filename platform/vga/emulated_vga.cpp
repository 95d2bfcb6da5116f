/*
 * Carries port accesses to the register units and window accesses to video memory, and builds the
 * displayed picture from both. The personality has the first say on a port or a register read, and
 * hears of a register write once it is stored; the standard units answer the rest. kind_ and chain
 * 4 choose how a window offset maps to memory_: through the card's bank, as a pixel, or as four
 * plane bytes side by side. frame() relies on that same layout.
 */
#include "platform/vga/emulated_vga.h"

#include <algorithm>
#include <cstring>

namespace qf::platform {

namespace {

constexpr std::uint32_t PLANE_SIZE = 0x10000;

// The input status as a program polling it sees it: in the vertical retrace (bit 3), the
// display off (bit 0).
constexpr std::uint8_t STATUS_IN_RETRACE = 0x09;
// What a port or register that nothing answers reads as.
constexpr std::uint8_t FLOATING = 0xFF;

}  // namespace

EmulatedVga::EmulatedVga(const AdapterSpec& spec) { configure(spec); }

void EmulatedVga::configure(const AdapterSpec& spec) {
  spec_ = spec;
  personality_ = make_personality(spec);
  const int kb = spec.memory_kb > 0 ? spec.memory_kb : personality_->default_memory_kb();
  // 256 KB is the floor because a 16-bit planar offset reaches byte 65535 * 4 + 3 = 262143, and
  // planes_at does no bounds check.
  memory_.assign(static_cast<std::size_t>(std::max(kb, 256)) * 1024, 0);
  // An option ROM: its signature 55h AAh, then its size in pages of 512 bytes.
  rom_.fill(0);
  rom_[0] = 0x55;
  rom_[1] = 0xAA;
  rom_[2] = static_cast<std::uint8_t>(ROM_SIZE / 512);
  save_pointer_segment_ = ROM_SEGMENT;
  // Mode 3 loads just the standard registers, so extra registers the previous card used would
  // otherwise survive.
  reset_registers();
  set_mode(3);
  // Last, so that what the personality puts into the ROM and the registers is not wiped by the
  // steps above.
  personality_->install(*this);
}

void EmulatedVga::reset_registers() {
  sequencer_.clear();
  graphics_.clear();
  graphics_.clear_latches();
  crtc_.clear();
  attributes_.clear();
  dac_.reset();
}

const IndexedUnit& EmulatedVga::unit(RegisterFile file) const {
  switch (file) {
    case RegisterFile::sequencer: return sequencer_;
    case RegisterFile::graphics: return graphics_;
    case RegisterFile::crt: break;
  }
  return crtc_;
}

IndexedUnit& EmulatedVga::unit(RegisterFile file) {
  // The object is not const here, so the cast is legal, and one switch serves both overloads.
  return const_cast<IndexedUnit&>(static_cast<const EmulatedVga&>(*this).unit(file));
}

// Text that would run past the end of the ROM is cut off there, and no terminating zero is
// written.
void EmulatedVga::put_rom_text(std::uint16_t offset, std::string_view text) {
  for (char c : text)
    if (offset < ROM_SIZE) rom_[offset++] = static_cast<std::uint8_t>(c);
}

// ---- ports

bool EmulatedVga::exists(RegisterFile file, std::uint8_t index) const {
  const bool standard = file == RegisterFile::sequencer ? Sequencer::is_standard(index)
                        : file == RegisterFile::graphics ? GraphicsController::is_standard(index)
                                                          : CrtController::is_standard(index);
  return standard || personality_->has_register(*this, file, index);
}

std::uint8_t EmulatedVga::read_indexed(RegisterFile file, std::uint8_t index) {
  if (auto v = personality_->read_register(*this, file, index)) return *v;
  return exists(file, index) ? reg(file, index) : FLOATING;
}

void EmulatedVga::write_indexed(RegisterFile file, std::uint8_t index, std::uint8_t value) {
  // A held write ends here: it is not stored and the personality is not told.
  if (file == RegisterFile::crt && crtc_.held_by_protection(index, value)) return;
  if (exists(file, index)) reg(file, index) = value;
  // Told even of an index that does not exist, and after the store, so reg() already gives the new
  // value.
  personality_->wrote_register(*this, file, index, value);
}

void EmulatedVga::out(std::uint16_t port, std::uint8_t value) {
  if (personality_->out(*this, port, value)) return;
  switch (port) {
    case AttributeController::PORT: attributes_.write(value); return;
    case MISC_OUTPUT_PORT: misc_ = value; return;
    case Sequencer::INDEX_PORT: sequencer_.select(value); return;
    case Sequencer::DATA_PORT: write_indexed(RegisterFile::sequencer, sequencer_.index(), value); return;
    case GraphicsController::INDEX_PORT: graphics_.select(value); return;
    case GraphicsController::DATA_PORT: write_indexed(RegisterFile::graphics, graphics_.index(), value); return;
    case CrtController::INDEX_PORT: case CrtController::MONO_INDEX_PORT: crtc_.select(value); return;
    case CrtController::DATA_PORT: case CrtController::MONO_DATA_PORT:
      write_indexed(RegisterFile::crt, crtc_.index(), value);
      return;
    case Dac::PIXEL_MASK_PORT: return;
    case Dac::READ_INDEX_PORT: dac_.set_read_index(value); return;
    case Dac::WRITE_INDEX_PORT: dac_.set_write_index(value); return;
    case Dac::DATA_PORT: dac_.write(value); return;
    default: return;
  }
}

std::uint8_t EmulatedVga::in(std::uint16_t port) {
  if (auto v = personality_->in(*this, port)) return *v;
  switch (port) {
    case AttributeController::PORT: return attributes_.index();
    case AttributeController::READ_PORT: return attributes_.read();
    case MISC_OUTPUT_READ_PORT: return misc_;
    case Sequencer::INDEX_PORT: return sequencer_.index();
    case Sequencer::DATA_PORT: return read_indexed(RegisterFile::sequencer, sequencer_.index());
    case GraphicsController::INDEX_PORT: return graphics_.index();
    case GraphicsController::DATA_PORT: return read_indexed(RegisterFile::graphics, graphics_.index());
    case CrtController::INDEX_PORT: case CrtController::MONO_INDEX_PORT: return crtc_.index();
    case CrtController::DATA_PORT: case CrtController::MONO_DATA_PORT: return read_indexed(RegisterFile::crt, crtc_.index());
    case Dac::PIXEL_MASK_PORT: return Dac::PIXEL_MASK;
    case Dac::DATA_PORT: return dac_.read();
    case STATUS_PORT: case MONO_STATUS_PORT: attributes_.reset_flip_flop(); return STATUS_IN_RETRACE;
    default: return FLOATING;
  }
}

// ---- memory

std::uint8_t EmulatedVga::peek(std::uint16_t segment, std::uint16_t offset) {
  // Comparing linear addresses lets different pairs name the same byte: C000:0400 and C040:0000
  // both give C0400h.
  const std::uint32_t linear = static_cast<std::uint32_t>(segment) * 16 + offset;
  const std::uint32_t rom = static_cast<std::uint32_t>(ROM_SEGMENT) * 16;
  if (linear >= rom && linear < rom + ROM_SIZE) return rom_[linear - rom];
  const std::uint32_t save = static_cast<std::uint32_t>(BIOS_DATA_SEGMENT) * 16 + SAVE_POINTER_OFFSET;
  if (linear == save) return static_cast<std::uint8_t>(save_pointer_segment_ & 0xFF);
  if (linear == save + 1) return static_cast<std::uint8_t>(save_pointer_segment_ >> 8);
  return 0;
}

std::uint8_t EmulatedVga::read_window(std::uint16_t segment, std::uint16_t offset) {
  if (kind_ == ModeKind::extended256) {
    if (!personality_->answers_segment(segment)) return FLOATING;
    // On a 512 KB card a base of 80000h wraps to byte 0, so the index stays in range.
    return memory_[(personality_->read_base(*this) + offset) % memory_.size()];
  }
  if (segment != GRAPHICS_SEGMENT || kind_ == ModeKind::text) return FLOATING;
  // Offset 5 is plane 1 of plane address 1, which in memory_ is byte 1 * 4 + 1 = 5, so the offset
  // itself serves as the index.
  if (sequencer_.chain_4()) return memory_[offset];
  // This also fills the latches that a later planar write merges with.
  return graphics_.read_planes(planes_at(offset));
}

void EmulatedVga::write_window(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
  if (kind_ == ModeKind::extended256) {
    if (personality_->answers_segment(segment))
      memory_[(personality_->write_base(*this) + offset) % memory_.size()] = value;
    return;
  }
  if (segment != GRAPHICS_SEGMENT || kind_ == ModeKind::text) return;
  if (sequencer_.chain_4()) {
    // A byte a pixel: the low two bits of the address choose its plane.
    if (sequencer_.writes_plane(offset & 3u)) memory_[offset] = value;
    return;
  }
  graphics_.write_planes(planes_at(offset), value, sequencer_.reg(Sequencer::MAP_MASK));
}

void EmulatedVga::write_window(std::uint16_t segment, std::uint16_t offset, std::span<const std::uint8_t> bytes) {
  if (kind_ == ModeKind::extended256 && personality_->answers_segment(segment)) {
    // The base is asked for once for the whole span; the remainder keeps the start below the
    // memory size, so one comparison finds a wrap.
    const std::size_t at = (personality_->write_base(*this) + offset) % memory_.size();
    if (at + bytes.size() <= memory_.size()) {
      std::copy(bytes.begin(), bytes.end(), memory_.begin() + static_cast<std::ptrdiff_t>(at));
      return;
    }
    std::size_t next = at;
    for (std::uint8_t b : bytes) memory_[next++ % memory_.size()] = b;
    return;
  }
  // The direct copy ignores latches, map mask and write modes, so the standard modes cannot use
  // it.
  DisplayAdapter::write_window(segment, offset, bytes);
}

// ---- what the monitor shows

Frame EmulatedVga::frame() const {
  Frame f;
  // The frame stays 0 by 0, which FrameRecorder takes as nothing to write.
  if (!graphics_.graphics()) return f;  // an alphanumeric mode
  // Mode 13h shows 400 scan lines at two a row, giving 200 rows.
  f.height = crtc_.displayed_scan_lines() / crtc_.scan_lines_per_row();
  const std::uint32_t start = crtc_.start_address();
  const bool colour256 = attributes_.colour_256();
  // A character clock is eight pixels, or four in mode 13h, which shows each pixel twice.
  const bool eight_per_clock = kind_ == ModeKind::extended256 || !colour256;
  // With 80 characters, mode 12h gives 640 pixels and mode 13h gives 320.
  f.width = crtc_.characters() * (eight_per_clock ? 8 : 4);
  f.rgb.resize(static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height) * 3);
  const std::size_t size = memory_.size();
  const std::array<std::uint8_t, Dac::BYTES>& dac = dac_.colours();
  auto put = [&](std::size_t pixel, std::uint8_t index) {
    const std::size_t at = static_cast<std::size_t>(index) * 3;
    f.rgb[pixel * 3] = dac[at];
    f.rgb[pixel * 3 + 1] = dac[at + 1];
    f.rgb[pixel * 3 + 2] = dac[at + 2];
  };
  std::size_t pixel = 0;
  if (colour256) {
    // Chained memory: the start address counts double words (four planes' bytes).
    const std::size_t stride = crtc_.line_offset(CrtController::CHAINED_OFFSET_UNIT);
    const auto width = static_cast<std::size_t>(f.width);
    std::uint8_t* out = f.rgb.data();
    std::array<std::uint32_t, Dac::COLOURS> colours{};
    // Copying bytes rather than shifting keeps red, green, blue in memory order whatever the
    // processor's byte order; the fourth byte stays 0.
    for (std::size_t i = 0; i < colours.size(); ++i) std::memcpy(&colours[i], dac.data() + i * 3, 3);
    for (int y = 0; y < f.height; ++y) {
      // A start address of 80 skips 320 bytes, one row of mode 13h.
      const std::size_t row = (start * 4 + static_cast<std::size_t>(y) * stride) % size;
      if (row + width <= size) {
        // The common case, a row that does not wrap round the end of memory.
        // Each colour is stored as four bytes whose last the next pixel overwrites.
        const std::uint8_t* in = memory_.data() + row;
        // The last pixel is left out because a four-byte store there would run past the row, and
        // on the last row past the end of f.rgb.
        for (std::size_t x = 0; x + 1 < width; ++x, out += 3) std::memcpy(out, &colours[in[x]], 4);
        std::memcpy(out, &colours[in[width - 1]], 3);
        out += 3;
        pixel += width;
      } else {
        for (std::size_t x = 0; x < width; ++x, out += 3) put(pixel++, memory_[(row + x) % size]);
      }
    }
    return f;
  }
  // Planar memory: the start address counts plane bytes, each eight pixels, a bit of each
  // plane a pixel.
  const std::size_t stride = crtc_.line_offset(CrtController::PLANAR_OFFSET_UNIT);
  const std::uint8_t enable = attributes_.plane_enable();
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) {
      // Wraps at 64K plane addresses, so at * 4 + 3 stays within the 256 KB minimum.
      const std::size_t at = (start + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x / 8)) % PLANE_SIZE;
      // The leftmost pixel is the top bit: x = 10 is bit 5 of the second byte.
      const int bit = 7 - (x & 7);
      unsigned c = 0;
      // Plane p gives bit p of the colour: bits 0, 1, 1, 0 from planes 0 to 3 make 6.
      for (int p = 0; p < 4; ++p) c |= static_cast<unsigned>((memory_[at * 4 + static_cast<std::size_t>(p)] >> bit) & 1) << p;
      // A disabled plane counts as 0; the result is a palette index, which the attribute
      // controller turns into a DAC index.
      put(pixel++, attributes_.dac_index(c & enable));
    }
  }
  return f;
}

}  // namespace qf::platform
