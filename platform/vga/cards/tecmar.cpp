// The Tecmar card: a Tseng ET3000 whose ROM says so at 40h; mode 1Ch for 640 x 480.
#include "platform/vga/cards/tseng_family.h"

namespace qf::platform {

namespace {

class TecmarCard : public Et3000Card {
 public:
  TecmarCard() : Et3000Card(0x1C) {}
  void install(EmulatedVga& card) override { card.put_rom_text(0x40, "Tecmar VGA/AD"); }
};

}  // namespace

std::unique_ptr<Personality> make_tecmar_card(const AdapterSpec&) { return std::make_unique<TecmarCard>(); }

}  // namespace qf::platform
