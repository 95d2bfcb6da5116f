// The ATI card: "761295520" in its ROM at 31h and "31" at 40h. Its extended registers are
// reached through port 1CEh (index) and 1CFh (data); register B2h holds the bank in bits 1-4.
// Mode 62h for 640 x 480.
#include "platform/vga/cards/card_base.h"

namespace qf::platform {

namespace {

constexpr std::uint16_t EXT_INDEX = 0x1CE, EXT_DATA = 0x1CF;
constexpr std::uint8_t BANK = 0xB2;

class AtiCard : public BankedCard {
 public:
  AtiCard() : BankedCard({mode_640x480(0x62)}) {}
  void install(EmulatedVga& card) override {
    card.put_rom_text(0x31, "761295520");
    card.put_rom_text(0x40, "31");
    ext_[BANK] = 0x01;
  }
  bool out(EmulatedVga&, std::uint16_t port, std::uint8_t value) override { return ext_.out(port, value); }
  std::optional<std::uint8_t> in(EmulatedVga&, std::uint16_t port) override { return ext_.in(port); }
  std::uint32_t write_base(const EmulatedVga&) const override { return ((ext_[BANK] >> 1) & 0x0Fu) * BANK_64K; }

 private:
  IndexedRegisters ext_{EXT_INDEX, EXT_DATA};
};

}  // namespace

std::unique_ptr<Personality> make_ati_card(const AdapterSpec&) { return std::make_unique<AtiCard>(); }

}  // namespace qf::platform
