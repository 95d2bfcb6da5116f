// The Trident card: version 23h in sequencer register 0Bh; modes 5Dh (640 x 480) and 5Ch
// (640 x 400, which fits 256 KB).
#include "platform/vga/cards/trident_family.h"

namespace qf::platform {

std::unique_ptr<Personality> make_trident_card(const AdapterSpec&) {
  return std::make_unique<TridentFamilyCard>(std::initializer_list<ExtendedMode>{mode_640x480(0x5D), mode_640x400(0x5C)},
                                             std::uint8_t{0x23});
}

}  // namespace qf::platform
