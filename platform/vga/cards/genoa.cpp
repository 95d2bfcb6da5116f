// The Genoa card: the ROM word at 37h points at a table that begins 77h, a model byte, 66h 99h.
// Sequencer register 06h holds the write bank in bits 0-2 and the read bank in bits 3-5.
// Mode 5Ch for 640 x 480.
#include "platform/vga/cards/card_base.h"

namespace qf::platform {

namespace {

constexpr std::uint16_t TABLE = 0x0180;
constexpr std::uint8_t BANK = 0x06;

class GenoaCard : public BankedCard {
 public:
  GenoaCard() : BankedCard({mode_640x480(0x5C)}) {}
  void install(EmulatedVga& card) override {
    auto& rom = card.rom();
    rom[0x37] = TABLE & 0xFF;
    rom[0x38] = TABLE >> 8;
    rom[TABLE] = 0x77;
    rom[TABLE + 1] = 0x11;
    rom[TABLE + 2] = 0x66;
    rom[TABLE + 3] = 0x99;
  }
  bool has_register(const EmulatedVga&, RegisterFile file, std::uint8_t index) const override {
    return file == RegisterFile::sequencer && index == BANK;
  }
  std::uint32_t write_base(const EmulatedVga& card) const override {
    return (card.reg(RegisterFile::sequencer, BANK) & 7u) * BANK_64K;
  }
  std::uint32_t read_base(const EmulatedVga& card) const override {
    return ((card.reg(RegisterFile::sequencer, BANK) >> 3) & 7u) * BANK_64K;
  }
};

}  // namespace

std::unique_ptr<Personality> make_genoa_card(const AdapterSpec&) { return std::make_unique<GenoaCard>(); }

}  // namespace qf::platform
