// The Ahead cards: "AHEAD" in their ROM at 25h. Graphics register 0Fh enables the extensions
// with 20h and reads back 20h on model A, 21h on model B; register 0Dh (while enabled) holds
// the write bank in its low four bits and the read bank in its high four. Mode 61h.
#include "platform/vga/cards/card_base.h"

namespace qf::platform {

namespace {

constexpr std::uint8_t ENABLE = 0x0F, BANK = 0x0D;

class AheadCard : public BankedCard {
 public:
  explicit AheadCard(bool model_b) : BankedCard({mode_640x480(0x61)}), model_b_(model_b) {}
  void install(EmulatedVga& card) override { card.put_rom_text(0x25, "AHEAD SYSTEMS"); }
  bool has_register(const EmulatedVga& card, RegisterFile file, std::uint8_t index) const override {
    if (file != RegisterFile::graphics) return false;
    return index == ENABLE || (index == BANK && enabled(card));
  }
  std::optional<std::uint8_t> read_register(EmulatedVga& card, RegisterFile file, std::uint8_t index) override {
    if (file == RegisterFile::graphics && index == ENABLE)
      return static_cast<std::uint8_t>(card.reg(file, ENABLE) | (model_b_ && enabled(card) ? 1 : 0));
    return std::nullopt;
  }
  std::uint32_t write_base(const EmulatedVga& card) const override {
    return (card.reg(RegisterFile::graphics, BANK) & 0x0Fu) * BANK_64K;
  }
  std::uint32_t read_base(const EmulatedVga& card) const override {
    return ((card.reg(RegisterFile::graphics, BANK) >> 4) & 0x0Fu) * BANK_64K;
  }

 private:
  static bool enabled(const EmulatedVga& card) { return (card.reg(RegisterFile::graphics, ENABLE) & 0xF0) == 0x20; }
  bool model_b_;
};

}  // namespace

std::unique_ptr<Personality> make_aheada_card(const AdapterSpec&) { return std::make_unique<AheadCard>(false); }
std::unique_ptr<Personality> make_aheadb_card(const AdapterSpec&) { return std::make_unique<AheadCard>(true); }

}  // namespace qf::platform
