#pragma once
// What most Super VGA personalities share: a list of extended 256-colour modes and 64 KB banks.
#include <initializer_list>
#include <vector>

#include "platform/vga/emulated_vga.h"

namespace qf::platform {

inline constexpr std::uint32_t BANK_64K = 0x10000;

class BankedCard : public Personality {
 public:
  BankedCard(std::initializer_list<ExtendedMode> modes) : modes_(modes) {}
  std::span<const ExtendedMode> extended_modes() const override { return modes_; }

 private:
  std::vector<ExtendedMode> modes_;
};

inline constexpr ExtendedMode mode_640x480(std::uint16_t number) { return {number, 640, 480}; }
inline constexpr ExtendedMode mode_640x400(std::uint16_t number) { return {number, 640, 400}; }

// One factory per card, a file each.
std::unique_ptr<Personality> make_vesa_card(const AdapterSpec& spec);
std::unique_ptr<Personality> make_standard_vga();
std::unique_ptr<Personality> make_no_vga();
std::unique_ptr<Personality> make_tseng_card();
std::unique_ptr<Personality> make_tseng4_card();
std::unique_ptr<Personality> make_tecmar_card();
std::unique_ptr<Personality> make_paradise_card();
std::unique_ptr<Personality> make_video7_card();
std::unique_ptr<Personality> make_trident_card();
std::unique_ptr<Personality> make_zymos_card();
std::unique_ptr<Personality> make_everex_card();
std::unique_ptr<Personality> make_ati_card();
std::unique_ptr<Personality> make_chipstech_card();
std::unique_ptr<Personality> make_genoa_card();
std::unique_ptr<Personality> make_ahead_card(bool model_b);
std::unique_ptr<Personality> make_oak_card();

}  // namespace qf::platform
