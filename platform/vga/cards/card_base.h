#pragma once
// What most Super VGA personalities share: a list of extended 256-colour modes and 64 KB banks,
// and extension registers behind an index port and a data port.
#include <array>
#include <initializer_list>
#include <optional>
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

// 256 extension registers reached through an index port and the data port beside it.
class IndexedRegisters {
 public:
  IndexedRegisters(std::uint16_t index_port, std::uint16_t data_port) : index_port_(index_port), data_port_(data_port) {}
  // Takes a write to either port (to the data port only while `writable`); false for others.
  bool out(std::uint16_t port, std::uint8_t value, bool writable = true) {
    if (port == index_port_) {
      index_ = value;
    } else if (port == data_port_) {
      if (writable) regs_[index_] = value;
    } else {
      return false;
    }
    return true;
  }
  std::optional<std::uint8_t> in(std::uint16_t port) const {
    if (port == index_port_) return index_;
    if (port == data_port_) return regs_[index_];
    return std::nullopt;
  }
  std::uint8_t& operator[](std::uint8_t index) { return regs_[index]; }
  std::uint8_t operator[](std::uint8_t index) const { return regs_[index]; }

 private:
  std::uint16_t index_port_, data_port_;
  std::uint8_t index_ = 0;
  std::array<std::uint8_t, 256> regs_{};
};

inline constexpr ExtendedMode mode_640x480(std::uint16_t number) { return {number, 640, 480}; }
inline constexpr ExtendedMode mode_640x400(std::uint16_t number) { return {number, 640, 400}; }

// One factory per card, a file each; platform/vga/adapter_spec.cpp names them.
std::unique_ptr<Personality> make_vesa_card(const AdapterSpec& spec);
std::unique_ptr<Personality> make_standard_vga(const AdapterSpec& spec);
std::unique_ptr<Personality> make_no_vga(const AdapterSpec& spec);
std::unique_ptr<Personality> make_tseng_card(const AdapterSpec& spec);
std::unique_ptr<Personality> make_tseng4_card(const AdapterSpec& spec);
std::unique_ptr<Personality> make_tecmar_card(const AdapterSpec& spec);
std::unique_ptr<Personality> make_paradise_card(const AdapterSpec& spec);
std::unique_ptr<Personality> make_video7_card(const AdapterSpec& spec);
std::unique_ptr<Personality> make_trident_card(const AdapterSpec& spec);
std::unique_ptr<Personality> make_zymos_card(const AdapterSpec& spec);
std::unique_ptr<Personality> make_everex_card(const AdapterSpec& spec);
std::unique_ptr<Personality> make_ati_card(const AdapterSpec& spec);
std::unique_ptr<Personality> make_chipstech_card(const AdapterSpec& spec);
std::unique_ptr<Personality> make_genoa_card(const AdapterSpec& spec);
std::unique_ptr<Personality> make_aheada_card(const AdapterSpec& spec);
std::unique_ptr<Personality> make_aheadb_card(const AdapterSpec& spec);
std::unique_ptr<Personality> make_oak_card(const AdapterSpec& spec);

}  // namespace qf::platform
