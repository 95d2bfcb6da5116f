// The Paradise card: "VGA=" in its ROM at 7Dh. Graphics registers 09h-0Eh are its own and take
// writes only while register 0Fh holds the unlock value 05h; register 09h places the window
// in 4 KB units; register 0Bh tells the memory in bits 6-7. Modes 5Fh (640 x 480) and 5Eh
// (640 x 400, which fits 256 KB).
#include "platform/vga/cards/card_base.h"

namespace qf::platform {

namespace {

constexpr std::uint8_t LOCK = 0x0F, UNLOCKED = 0x05, BANK = 0x09, MEMORY_SIZE = 0x0B;

class ParadiseCard : public BankedCard {
 public:
  ParadiseCard() : BankedCard({mode_640x480(0x5F), mode_640x400(0x5E)}) {}
  void install(EmulatedVga& card) override {
    card.put_rom_text(0x7D, "VGA=");
    const int kb = card.memory_kb();
    card.reg(RegisterFile::graphics, MEMORY_SIZE) = kb >= 1024 ? 0xC0 : kb >= 512 ? 0x80 : 0x00;
  }
  bool has_register(const EmulatedVga& card, RegisterFile file, std::uint8_t index) const override {
    if (file != RegisterFile::graphics) return false;
    if (index == LOCK) return true;
    return index >= 0x09 && index <= 0x0E && (card.reg(file, LOCK) & 0x07) == UNLOCKED;
  }
  std::uint32_t write_base(const EmulatedVga& card) const override {
    return (card.reg(RegisterFile::graphics, BANK) & 0x7Fu) * 0x1000u;
  }
};

}  // namespace

std::unique_ptr<Personality> make_paradise_card(const AdapterSpec&) { return std::make_unique<ParadiseCard>(); }

}  // namespace qf::platform
