// The Zymos card: "ZYMOS CORP" in its ROM at 70h, banks as on the Trident chips; mode 5Dh.
#include "platform/vga/cards/trident_family.h"

namespace qf::platform {

namespace {

class ZymosCard : public TridentFamilyCard {
 public:
  ZymosCard() : TridentFamilyCard({mode_640x480(0x5D)}, 0x02) {}
  void install(EmulatedVga& card) override {
    TridentFamilyCard::install(card);
    card.put_rom_text(0x70, "ZYMOS CORP");
  }
};

}  // namespace

std::unique_ptr<Personality> make_zymos_card(const AdapterSpec&) { return std::make_unique<ZymosCard>(); }

}  // namespace qf::platform
