// The Oak card: "OAK VGA" in its ROM at 08h. Its extended registers are reached through port
// 3DEh (index) and 3DFh (data); register 11h holds the write bank in its low four bits and the
// read bank in its high four. Mode 53h for 640 x 480.
#include "platform/vga/cards/card_base.h"

namespace qf::platform {

namespace {

constexpr std::uint16_t EXT_INDEX = 0x3DE, EXT_DATA = 0x3DF;
constexpr std::uint8_t BANK = 0x11;

class OakCard : public BankedCard {
 public:
  OakCard() : BankedCard({mode_640x480(0x53)}) {}
  void install(EmulatedVga& card) override { card.put_rom_text(0x08, "OAK VGA"); }
  bool out(EmulatedVga&, std::uint16_t port, std::uint8_t value) override { return ext_.out(port, value); }
  std::optional<std::uint8_t> in(EmulatedVga&, std::uint16_t port) override { return ext_.in(port); }
  std::uint32_t write_base(const EmulatedVga&) const override { return (ext_[BANK] & 0x0Fu) * BANK_64K; }
  std::uint32_t read_base(const EmulatedVga&) const override { return ((ext_[BANK] >> 4) & 0x0Fu) * BANK_64K; }

 private:
  IndexedRegisters ext_{EXT_INDEX, EXT_DATA};
};

}  // namespace

std::unique_ptr<Personality> make_oak_card(const AdapterSpec&) { return std::make_unique<OakCard>(); }

}  // namespace qf::platform
