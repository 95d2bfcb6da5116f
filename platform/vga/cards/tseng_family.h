#pragma once
// The Tseng chips: the segment select register at port 3CDh holds the write bank in its low
// bits and the read bank above them.
#include "platform/vga/cards/card_base.h"

namespace qf::platform {

inline constexpr std::uint16_t SEGMENT_SELECT = 0x3CD;

// The earlier chip: write bank in bits 0-2, read bank in bits 3-5, bit 6 the 64 KB segment size.
class Et3000Card : public BankedCard {
 public:
  explicit Et3000Card(std::uint16_t mode) : BankedCard({mode_640x480(mode)}) {}
  bool out(EmulatedVga&, std::uint16_t port, std::uint8_t value) override {
    if (port != SEGMENT_SELECT) return false;
    segment_ = value;
    return true;
  }
  std::optional<std::uint8_t> in(EmulatedVga&, std::uint16_t port) override {
    if (port != SEGMENT_SELECT) return std::nullopt;
    return segment_;
  }
  std::uint32_t write_base(const EmulatedVga&) const override { return (segment_ & 7u) * BANK_64K; }
  std::uint32_t read_base(const EmulatedVga&) const override { return ((segment_ >> 3) & 7u) * BANK_64K; }

 private:
  std::uint8_t segment_ = 0;
};

}  // namespace qf::platform
