#pragma once
// The Trident chips (and the Zymos chip built like them). Reading sequencer register 0Bh gives
// the chip version and switches the card to its "new mode" register set; writing it switches
// back to the old one. In the new mode sequencer register 0Eh selects the 64 KB bank with its
// bit 1 inverted. CRT register 1Fh tells the memory in its low two bits (0 for 256 KB).
#include "platform/vga/cards/card_base.h"

namespace qf::platform {

class TridentFamilyCard : public BankedCard {
 public:
  static constexpr std::uint8_t VERSION = 0x0B, MODE_CONTROL_2 = 0x0E, MEMORY = 0x1F;
  TridentFamilyCard(std::initializer_list<ExtendedMode> modes, std::uint8_t version)
      : BankedCard(modes), version_(version) {}
  void install(EmulatedVga& card) override {
    const int kb = card.memory_kb();
    card.reg(RegisterFile::crt, MEMORY) = static_cast<std::uint8_t>(kb >= 1024 ? 3 : kb >= 768 ? 2 : kb >= 512 ? 1 : 0);
  }
  bool has_register(const EmulatedVga&, RegisterFile file, std::uint8_t index) const override {
    return (file == RegisterFile::sequencer && index >= 0x0B && index <= 0x0E) ||
           (file == RegisterFile::crt && index == MEMORY);
  }
  std::optional<std::uint8_t> read_register(EmulatedVga&, RegisterFile file, std::uint8_t index) override {
    if (file != RegisterFile::sequencer) return std::nullopt;
    if (index == VERSION) {
      new_mode_ = true;
      return version_;
    }
    if (index == MODE_CONTROL_2 && new_mode_) return new_bank_;
    return std::nullopt;
  }
  void wrote_register(EmulatedVga&, RegisterFile file, std::uint8_t index, std::uint8_t value) override {
    if (file != RegisterFile::sequencer) return;
    if (index == VERSION) new_mode_ = false;
    if (index == MODE_CONTROL_2 && new_mode_) new_bank_ = value;
  }
  std::uint32_t write_base(const EmulatedVga&) const override { return ((new_bank_ ^ 2u) & 0x0Fu) * BANK_64K; }

 private:
  std::uint8_t version_;
  bool new_mode_ = false;
  std::uint8_t new_bank_ = 2;
};

}  // namespace qf::platform
