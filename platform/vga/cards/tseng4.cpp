// The Tseng ET4000: CRT register 33h exists, and the extensions (port 3CDh among them) answer
// only after the key: 03h to port 3BFh, then A0h to port 3D8h. Port 3CDh holds the write bank
// in its low four bits and the read bank in its high four.
#include "platform/vga/cards/tseng_family.h"

namespace qf::platform {

namespace {

constexpr std::uint16_t HERCULES_COMPAT = 0x3BF, MODE_CONTROL = 0x3D8;

class Tseng4Card : public BankedCard {
 public:
  Tseng4Card() : BankedCard({mode_640x480(0x2E)}) {}
  int default_memory_kb() const override { return 1024; }
  void install(EmulatedVga& card) override { card.put_rom_text(0x100, "Tseng Laboratories ET4000"); }
  bool has_register(const EmulatedVga&, RegisterFile file, std::uint8_t index) const override {
    return file == RegisterFile::crt && index == 0x33;
  }
  bool out(EmulatedVga&, std::uint16_t port, std::uint8_t value) override {
    if (port == HERCULES_COMPAT) {
      key_step_ = value == 0x03 ? 1 : 0;
      return true;
    }
    if (port == MODE_CONTROL) {
      if (key_step_ == 1 && value == 0xA0) unlocked_ = true;
      key_step_ = 0;
      return true;
    }
    if (port != SEGMENT_SELECT) return false;
    if (unlocked_) segment_ = value;
    return true;
  }
  std::optional<std::uint8_t> in(EmulatedVga&, std::uint16_t port) override {
    if (port != SEGMENT_SELECT) return std::nullopt;
    return unlocked_ ? segment_ : std::uint8_t{0xFF};
  }
  std::uint32_t write_base(const EmulatedVga&) const override { return (segment_ & 0x0Fu) * BANK_64K; }
  std::uint32_t read_base(const EmulatedVga&) const override { return ((segment_ >> 4) & 0x0Fu) * BANK_64K; }

 private:
  int key_step_ = 0;
  bool unlocked_ = false;
  std::uint8_t segment_ = 0;
};

}  // namespace

std::unique_ptr<Personality> make_tseng4_card(const AdapterSpec&) { return std::make_unique<Tseng4Card>(); }

}  // namespace qf::platform
