// The Everex card: its BIOS answers function 7000h (BX = 0) with AL = 70h and the board in DX,
// sets its 640 x 480 mode with AX = 0070h, BL = 30h (and then reports mode 70h), and hands out
// a bank routine (function 7000h, BX = 4: ES:DI, its length in the word before it) that takes
// the bank in DL. The bank: bit 0 in bit 7 of sequencer register 08h, bit 1 inverted in bit 5
// of the misc output, and on the boards with more than 256 KB bit 2 in bit 6 of register 08h,
// which only the BIOS's routine sets.
#include "platform/vga/cards/card_base.h"

namespace qf::platform {

namespace {

constexpr std::uint8_t BANK_REGISTER = 0x08;
constexpr std::uint8_t MISC_BANK_BIT = 0x20;  // bit 1 of the bank, inverted
constexpr std::uint16_t BOARD = 0x6784;
constexpr std::uint16_t ROUTINE = 0x0302;  // in the ROM segment; its length at 0300h
constexpr std::uint16_t ROUTINE_LENGTH = 0x20;

class EverexCard : public BankedCard {
 public:
  EverexCard() : BankedCard({}) {}
  void install(EmulatedVga& card) override {
    card.put_rom_text(0x100, "EVEREX SYSTEMS");
    card.rom()[ROUTINE - 2] = ROUTINE_LENGTH & 0xFF;
    card.rom()[ROUTINE - 1] = ROUTINE_LENGTH >> 8;
  }
  bool has_register(const EmulatedVga&, RegisterFile file, std::uint8_t index) const override {
    return file == RegisterFile::sequencer && index == BANK_REGISTER;
  }
  bool video_bios(EmulatedVga& card, VideoBiosCall& call, std::span<std::uint8_t>) override {
    if (call.ax == 0x7000 && call.bx == 0) {
      call.ax = 0x7070;
      call.dx = BOARD;
      return true;
    }
    if (call.ax == 0x7000 && call.bx == 4) {
      call.ax = 0x7070;
      call.es = EmulatedVga::ROM_SEGMENT;
      call.di = ROUTINE;
      return true;
    }
    if (call.ax == 0x0070) {
      if (call.bl() == 0x30 && card.set_extended_mode(mode_640x480(0x70))) card.set_reported_mode(0x70);
      return true;
    }
    return false;
  }
  void far_call(EmulatedVga& card, std::uint16_t segment, std::uint16_t offset, VideoBiosCall& r) override {
    if (segment != EmulatedVga::ROM_SEGMENT || offset != ROUTINE) return;
    const std::uint8_t bank = static_cast<std::uint8_t>(r.dx & 0xFF);
    card.out(Sequencer::INDEX_PORT, BANK_REGISTER);
    card.out(Sequencer::DATA_PORT,
             static_cast<std::uint8_t>((card.in(Sequencer::DATA_PORT) & 0x3F) | (bank & 1) << 7 | (bank & 4) << 4));
    card.out(EmulatedVga::MISC_OUTPUT_PORT,
             static_cast<std::uint8_t>((card.misc_output() & ~MISC_BANK_BIT) | ((bank & 2) ? 0 : MISC_BANK_BIT)));
  }
  std::uint32_t write_base(const EmulatedVga& card) const override {
    const std::uint32_t b = ((card.reg(RegisterFile::sequencer, BANK_REGISTER) >> 7) & 1u) |
                            ((card.misc_output() & MISC_BANK_BIT) ? 0u : 1u) << 1 |
                            ((card.reg(RegisterFile::sequencer, BANK_REGISTER) >> 6) & 1u) << 2;
    return b * BANK_64K;
  }
};

}  // namespace

std::unique_ptr<Personality> make_everex_card(const AdapterSpec&) { return std::make_unique<EverexCard>(); }

}  // namespace qf::platform
