// The card's video BIOS: the standard modes (each a table of the units' register values) and
// the standard functions the figures call; the personality's BIOS answers first.
#include "platform/vga/emulated_vga.h"

#include <algorithm>

namespace qf::platform {

namespace {

// Register values of the standard modes: sequencer 0-4, CRT controller 0-18h, graphics 0-8,
// attribute controller 0-14h.
struct ModeTable {
  std::uint8_t misc;
  std::array<std::uint8_t, Sequencer::LAST_STANDARD + 1> seq;
  std::array<std::uint8_t, CrtController::LAST_STANDARD + 1> crt;
  std::array<std::uint8_t, GraphicsController::LAST_STANDARD + 1> gr;
  std::array<std::uint8_t, AttributeController::REGISTERS> attr;
};

constexpr ModeTable MODE_12{0xE3,
                            {0x03, 0x01, 0x0F, 0x00, 0x06},
                            {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0B, 0x3E, 0x00, 0x40, 0x00, 0x00, 0x00,
                             0x00, 0x00, 0x00, 0xEA, 0x8C, 0xDF, 0x28, 0x00, 0xE7, 0x04, 0xE3, 0xFF},
                            {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
                            {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
                             0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x01, 0x00, 0x0F, 0x00, 0x00}};

constexpr ModeTable MODE_13{0x63,
                            {0x03, 0x01, 0x0F, 0x00, 0x0E},
                            {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
                             0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
                            {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
                            {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
                             0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00}};

constexpr ModeTable MODE_3{0x67,
                           {0x03, 0x00, 0x03, 0x00, 0x02},
                           {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
                            0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
                           {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
                           {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
                            0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00}};

// The standard modes: the text modes (0-3, and 7 of a monochrome display, all kept as mode 3),
// 640 x 480 in 16 colours on four planes, and 320 x 200 in 256 colours.
constexpr int MODE_LAST_TEXT = 3, MODE_MONO_TEXT = 7, MODE_PLANAR_640 = 0x12, MODE_256_COLOURS = 0x13;

// The standard BIOS functions the figures use (AH, or the whole of AX).
constexpr int BIOS_SET_MODE = 0x00, BIOS_GET_MODE = 0x0F;
constexpr std::uint16_t BIOS_SET_PALETTE = 0x1002, BIOS_SET_COLOUR = 0x1010, BIOS_SET_COLOURS = 0x1012,
                        BIOS_GET_COLOURS = 0x1017, BIOS_STATE_INFORMATION = 0x1B00;
// Set mode: bit 7 of AL keeps the video memory (not emulated: it is always cleared).
constexpr std::uint8_t MODE_NUMBER_BITS = 0x7F;
// The state information block: a far pointer to the static functionality table at C000:0400,
// the mode, the columns and the rows; AL 1Bh says the function is supported.
constexpr std::size_t STATE_BLOCK_SIZE = 64, STATE_MODE = 4, STATE_COLUMNS = 5, STATE_ROWS = 0x22;
constexpr std::uint8_t STATE_SUPPORTED = 0x1B;

}  // namespace

bool EmulatedVga::set_mode(int mode) {
  const ModeTable* table = nullptr;
  if (mode <= MODE_LAST_TEXT || mode == MODE_MONO_TEXT) table = &MODE_3;
  else if (mode == MODE_PLANAR_640) table = &MODE_12;
  else if (mode == MODE_256_COLOURS) table = &MODE_13;
  if (table == nullptr) {
    for (const ExtendedMode& m : personality_->extended_modes())
      if (m.number == mode) return set_extended_mode(m);
    return false;  // the BIOS does not know the mode and leaves the display as it is
  }
  misc_ = table->misc;
  sequencer_.load(table->seq);
  crtc_.load(table->crt);
  graphics_.load(table->gr);
  attributes_.load(table->attr);
  dac_.set_default_colours();
  std::fill(memory_.begin(), memory_.end(), std::uint8_t{0});
  mode_ = mode;
  kind_ = table == &MODE_3 ? ModeKind::text : table == &MODE_12 ? ModeKind::planar16 : ModeKind::packed256;
  return true;
}

bool EmulatedVga::set_extended_mode(const ExtendedMode& m, int bytes_per_line) {
  if (static_cast<std::uint32_t>(bytes_per_line) * static_cast<std::uint32_t>(m.height) > memory_size()) return false;
  set_mode(MODE_256_COLOURS);
  // 640 pixels need twice the dot clock of mode 13h: eight pixels a character clock.
  crtc_.reg(CrtController::HORIZONTAL_DISPLAY_END) = static_cast<std::uint8_t>(m.width / 8 - 1);
  crtc_.set_vertical_display_end(m.height - 1);
  // A scan line a row (no doubling), line compare bit 9 as in mode 13h.
  crtc_.reg(CrtController::MAXIMUM_SCAN_LINE) = CrtController::LINE_COMPARE_9;
  crtc_.reg(CrtController::OFFSET) = static_cast<std::uint8_t>(bytes_per_line / CrtController::CHAINED_OFFSET_UNIT);
  mode_ = m.number;
  kind_ = ModeKind::extended256;
  return true;
}

void EmulatedVga::video_bios(VideoBiosCall& call, std::span<std::uint8_t> buffer) {
  if (personality_->video_bios(*this, call, buffer)) return;
  standard_bios(call, buffer);
}

void EmulatedVga::standard_bios(VideoBiosCall& call, std::span<std::uint8_t> buffer) {
  const int ah = call.ax >> 8;
  if (ah == BIOS_SET_MODE) {
    set_mode(call.al() & MODE_NUMBER_BITS);
    return;
  }
  if (ah == BIOS_GET_MODE) {
    call.ax = static_cast<std::uint16_t>((kind_ == ModeKind::text ? 80 : 40) << 8 | (mode_ & 0xFF));
    call.bx &= 0x00FF;
    return;
  }
  if (!personality_->is_vga()) return;  // an older BIOS: the VGA functions are unknown
  switch (call.ax) {
    case BIOS_SET_PALETTE: attributes_.set_palette(buffer); return;
    case BIOS_SET_COLOUR:
      dac_.set_colour(call.bl(), static_cast<std::uint8_t>(call.dx >> 8), static_cast<std::uint8_t>(call.cx >> 8),
                      static_cast<std::uint8_t>(call.cx & 0xFF));
      return;
    case BIOS_SET_COLOURS:
    case BIOS_GET_COLOURS: {
      const std::size_t first = call.bx & 0xFF;
      const std::size_t count = std::min<std::size_t>(call.cx, Dac::COLOURS - first);
      if (call.ax == BIOS_SET_COLOURS) dac_.set_colours(first, count, buffer);
      else dac_.get_colours(first, count, buffer);
      return;
    }
    case BIOS_STATE_INFORMATION:
      if (buffer.size() < STATE_BLOCK_SIZE) return;
      std::fill(buffer.begin(), buffer.begin() + STATE_BLOCK_SIZE, std::uint8_t{0});
      buffer[0] = 0x00;  // static functionality table at C000:0400
      buffer[1] = 0x04;
      buffer[2] = 0x00;
      buffer[3] = 0xC0;
      buffer[STATE_MODE] = static_cast<std::uint8_t>(mode_ & 0xFF);
      buffer[STATE_COLUMNS] = kind_ == ModeKind::text ? 80 : 40;
      buffer[STATE_ROWS] = 25;
      call.ax = (call.ax & 0xFF00) | STATE_SUPPORTED;
      return;
    default:
      return;
  }
}

void EmulatedVga::far_call(std::uint16_t segment, std::uint16_t offset, VideoBiosCall& registers) {
  personality_->far_call(*this, segment, offset, registers);
}

}  // namespace qf::platform
