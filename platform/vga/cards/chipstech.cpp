// The Chips and Technologies card: its BIOS answers function 5F00h with AL = 5Fh. Its extended
// registers (index port 3D6h, data 3D7h) answer once port 103h has been given bit 7 while the
// card was in setup (port 46E8h bit 4). Register 10h places the window in 16 KB units.
// Mode 79h for 640 x 480.
#include "platform/vga/cards/card_base.h"

namespace qf::platform {

namespace {

constexpr std::uint16_t SETUP = 0x46E8, EXTENDED_ENABLE = 0x103, EXT_INDEX = 0x3D6, EXT_DATA = 0x3D7;
constexpr std::uint8_t BANK = 0x10;

class ChipsTechCard : public BankedCard {
 public:
  ChipsTechCard() : BankedCard({mode_640x480(0x79)}) {}
  bool video_bios(EmulatedVga&, VideoBiosCall& call, std::span<std::uint8_t>) override {
    if (call.ax != 0x5F00) return false;
    call.ax = 0x5F5F;
    call.bx = 0x0010;  // chip and memory
    return true;
  }
  bool out(EmulatedVga&, std::uint16_t port, std::uint8_t value) override {
    if (port == SETUP) {
      setup_ = (value & 0x10) != 0;
    } else if (port == EXTENDED_ENABLE) {
      if (setup_) enabled_ = (value & 0x80) != 0;
    } else {
      return ext_.out(port, value, enabled_);
    }
    return true;
  }
  std::optional<std::uint8_t> in(EmulatedVga&, std::uint16_t port) override {
    if (port == EXT_DATA && !enabled_) return std::uint8_t{0xFF};
    return ext_.in(port);
  }
  std::uint32_t write_base(const EmulatedVga&) const override { return ext_[BANK] * 0x4000u; }

 private:
  bool setup_ = false;
  bool enabled_ = false;
  IndexedRegisters ext_{EXT_INDEX, EXT_DATA};
};

}  // namespace

std::unique_ptr<Personality> make_chipstech_card(const AdapterSpec&) { return std::make_unique<ChipsTechCard>(); }

}  // namespace qf::platform
