// A card with a VESA BIOS: function 4F00h fills the information block ("VESA", the mode list
// at C000:0200), 4F01h the mode information (window attributes, granularity, size, segment,
// bytes per scan line), 4F02h sets a mode, 4F05h places a window in granularity units.
// Modes 100h (640 x 400) and 101h (640 x 480).
#include "platform/vga/cards/card_base.h"

namespace qf::platform {

namespace {

// Offsets into the card's own ROM image. The BIOS blocks hand them out as far pointers, paired
// with ROM_SEGMENT.
constexpr std::uint16_t OEM_TEXT = 0x01F0, MODE_LIST = 0x0200, WINDOW_FUNCTION = 0x0300;
constexpr std::uint16_t VESA_OK = 0x004F, VESA_FAILED = 0x014F;

// Stores a word low byte first. A word that would not fit whole is dropped, so a short buffer is
// never overrun or left with half a value.
void put_word(std::span<std::uint8_t> b, std::size_t at, std::uint16_t v) {
  if (at + 1 >= b.size()) return;
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Window positions set through function 4F05h live in position_. write_base and read_base turn
// them into memory addresses for the window accesses of EmulatedVga.
class VesaCard : public Personality {
 public:
  explicit VesaCard(const AdapterSpec& spec) : spec_(spec) {
    modes_.push_back(mode_640x400(0x100));
    if (spec.vesa_mode_101) modes_.push_back(mode_640x480(0x101));
  }
  int default_memory_kb() const override { return 1024; }
  void install(EmulatedVga& card) override {
    card.put_rom_text(OEM_TEXT, "Emulated VESA VGA");
    std::uint16_t at = MODE_LIST;
    // The list is a run of little-endian words closed by FFFFh: modes 100h and 101h give 00 01 01
    // 01 FF FF.
    for (const ExtendedMode& m : modes_) {
      card.rom()[at++] = static_cast<std::uint8_t>(m.number & 0xFF);
      card.rom()[at++] = static_cast<std::uint8_t>(m.number >> 8);
    }
    card.rom()[at++] = 0xFF;
    card.rom()[at] = 0xFF;
  }
  // Returning true ends the call here. False passes it on to the standard BIOS, which is how calls
  // such as AH=00h still work on this card.
  bool video_bios(EmulatedVga& card, VideoBiosCall& call, std::span<std::uint8_t> buffer) override {
    switch (call.ax) {
      case 0x4F00: info_block(card, buffer); call.ax = VESA_OK; return true;
      case 0x4F01: call.ax = mode_information(card, call.cx, buffer) ? VESA_OK : VESA_FAILED; return true;
      // Bit 15 is a request flag, not part of the mode number, so it is masked off before the
      // lookup.
      case 0x4F02: call.ax = set_mode(card, call.bx & 0x7FFF) ? VESA_OK : VESA_FAILED; return true;
      case 0x4F03: call.bx = static_cast<std::uint16_t>(card.mode()); call.ax = VESA_OK; return true;
      case 0x4F05: {
        const int window = call.bl() & 1;
        // BH = 0 moves the window and other values read its position back. BL picks window A (0)
        // or B (1).
        if (call.bh() == 0) position_[window] = call.dx;
        else call.dx = position_[window];
        call.ax = VESA_OK;
        return true;
      }
      default: return false;
    }
  }
  // Left empty so that the general mode search in EmulatedVga finds none of these modes. They are
  // set through function 4F02h alone, which supplies the scan line length.
  std::span<const ExtendedMode> extended_modes() const override { return {}; }
  // Attribute bit 2 means writable and bit 1 readable. When window A lacks the ability, window B's
  // position is used, so reads and writes may go to different banks.
  std::uint32_t write_base(const EmulatedVga&) const override { return base(spec_.vesa_window_a & 0x04 ? 0 : 1); }
  std::uint32_t read_base(const EmulatedVga&) const override { return base(spec_.vesa_window_a & 0x02 ? 0 : 1); }

 private:
  std::uint32_t base(int window) const {
    // Position 3 gives 196608 with 64 KB granularity but 12288 with 4 KB.
    return static_cast<std::uint32_t>(position_[window]) * static_cast<std::uint32_t>(spec_.granularity_kb) * 1024u;
  }
  const ExtendedMode* find(int number) const {
    for (const ExtendedMode& m : modes_)
      if (m.number == number) return &m;
    return nullptr;
  }
  // The scan line may be longer than the visible width: 1024 bytes by 480 lines need 491520 bytes,
  // not 307200.
  bool fits(const EmulatedVga& card, const ExtendedMode& m) const {
    return static_cast<std::uint32_t>(spec_.scanline) * static_cast<std::uint32_t>(m.height) <= card.memory_size();
  }
  void info_block(EmulatedVga& card, std::span<std::uint8_t> b) const {
    std::fill(b.begin(), b.end(), std::uint8_t{0});
    // The last word written below ends at byte 19, hence the minimum of 20.
    if (b.size() < 20) return;
    b[0] = 'V'; b[1] = 'E'; b[2] = 'S'; b[3] = 'A';
    put_word(b, 4, 0x0102);
    put_word(b, 6, OEM_TEXT);
    put_word(b, 8, EmulatedVga::ROM_SEGMENT);
    put_word(b, 0x0E, MODE_LIST);
    put_word(b, 0x10, EmulatedVga::ROM_SEGMENT);
    // Memory is told in 64 KB blocks: 1024 KB gives 16.
    put_word(b, 0x12, static_cast<std::uint16_t>(card.memory_kb() / 64));
  }
  bool mode_information(const EmulatedVga& card, int number, std::span<std::uint8_t> b) const {
    const ExtendedMode* m = find(number);
    if (m == nullptr || b.size() < 0x20) return false;
    std::fill(b.begin(), b.end(), std::uint8_t{0});
    // Bit 0 says whether the mode can be set with the memory present. A known mode that does not
    // fit is still described, with that bit clear.
    put_word(b, 0x00, fits(card, *m) ? 0x1B : 0x1A);
    b[2] = spec_.vesa_window_a;
    b[3] = spec_.vesa_window_b;
    put_word(b, 0x04, static_cast<std::uint16_t>(spec_.granularity_kb));
    put_word(b, 0x06, 64);
    put_word(b, 0x08, spec_.vesa_window_a ? GRAPHICS_SEGMENT : 0);
    put_word(b, 0x0A, spec_.vesa_window_b ? GRAPHICS_SEGMENT : 0);
    put_word(b, 0x0C, WINDOW_FUNCTION);
    put_word(b, 0x0E, EmulatedVga::ROM_SEGMENT);
    put_word(b, 0x10, static_cast<std::uint16_t>(spec_.scanline));
    put_word(b, 0x12, static_cast<std::uint16_t>(m->width));
    put_word(b, 0x14, static_cast<std::uint16_t>(m->height));
    b[0x19] = 8;
    return true;
  }
  bool set_mode(EmulatedVga& card, int number) {
    // Numbers below 100h are standard modes and leave the window positions alone.
    if (number < 0x100) return card.set_mode(number);
    const ExtendedMode* m = find(number);
    if (m == nullptr) return false;
    position_[0] = position_[1] = 0;
    return card.set_extended_mode(*m, spec_.scanline);
  }

  AdapterSpec spec_;
  std::vector<ExtendedMode> modes_;
  std::uint16_t position_[2] = {0, 0};
};

}  // namespace

std::unique_ptr<Personality> make_vesa_card(const AdapterSpec& spec) { return std::make_unique<VesaCard>(spec); }

}  // namespace qf::platform
