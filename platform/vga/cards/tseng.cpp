// The Tseng ET3000 card, mode 2Eh for 640 x 480.
#include "platform/vga/cards/tseng_family.h"

namespace qf::platform {

namespace {

class TsengCard : public Et3000Card {
 public:
  TsengCard() : Et3000Card(0x2E) {}
  void install(EmulatedVga& card) override { card.put_rom_text(0x100, "Tseng Laboratories ET3000"); }
};

}  // namespace

std::unique_ptr<Personality> make_tseng_card(const AdapterSpec&) { return std::make_unique<TsengCard>(); }

}  // namespace qf::platform
