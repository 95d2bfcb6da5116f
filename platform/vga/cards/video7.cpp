// The Video 7 card: its BIOS answers function 6F00h with BX = "V7". Its extended sequencer
// registers (80h-FFh) exist while sequencer register 06h has been given EAh (AEh locks them).
// The bank: bit 0 in register F9h, bit 1 in bit 5 of the misc output, bits 2-3 in register
// F6h (bits 0-1 for writes, 2-3 for reads). Mode 1Bh for 640 x 480.
#include "platform/vga/cards/card_base.h"

namespace qf::platform {

namespace {

constexpr std::uint8_t ENABLE = 0x06, BANK_BIT0 = 0xF9, BANK_HIGH = 0xF6;

class Video7Card : public BankedCard {
 public:
  Video7Card() : BankedCard({mode_640x480(0x1B)}) {}
  void install(EmulatedVga& card) override { card.put_rom_text(0x100, "Video Seven VGA"); }
  bool video_bios(EmulatedVga&, VideoBiosCall& call, std::span<std::uint8_t>) override {
    if (call.ax != 0x6F00) return false;
    call.bx = 0x5637;
    return true;
  }
  bool has_register(const EmulatedVga&, RegisterFile file, std::uint8_t index) const override {
    return file == RegisterFile::sequencer && index >= 0x80 && enabled_;
  }
  std::optional<std::uint8_t> read_register(EmulatedVga&, RegisterFile file, std::uint8_t index) override {
    if (file == RegisterFile::sequencer && index == ENABLE) return enabled_ ? 1 : 0;
    return std::nullopt;
  }
  void wrote_register(EmulatedVga&, RegisterFile file, std::uint8_t index, std::uint8_t value) override {
    if (file != RegisterFile::sequencer || index != ENABLE) return;
    if (value == 0xEA) enabled_ = true;
    if (value == 0xAE) enabled_ = false;
  }
  std::uint32_t write_base(const EmulatedVga& card) const override { return bank(card, card.reg(RegisterFile::sequencer, BANK_HIGH) & 3u); }
  std::uint32_t read_base(const EmulatedVga& card) const override {
    return bank(card, (card.reg(RegisterFile::sequencer, BANK_HIGH) >> 2) & 3u);
  }

 private:
  static std::uint32_t bank(const EmulatedVga& card, std::uint32_t high) {
    const std::uint32_t b = (card.reg(RegisterFile::sequencer, BANK_BIT0) & 1u) |
                            ((card.misc_output() >> 5) & 1u) << 1 | high << 2;
    return b * BANK_64K;
  }
  bool enabled_ = false;
};

}  // namespace

std::unique_ptr<Personality> make_video7_card(const AdapterSpec&) { return std::make_unique<Video7Card>(); }

}  // namespace qf::platform
