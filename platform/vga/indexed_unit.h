#pragma once
// What the sequencer, the graphics controller and the CRT controller share: an index register,
// written at the unit's index port, that picks one of 256 data registers, read and written at
// the port beside it. A unit has its standard registers, from 0 to its last; a personality may
// add registers of its own at other indexes (they are kept here too).
#include <array>
#include <cstdint>
#include <span>

namespace qf::platform {

class IndexedUnit {
 public:
  std::uint8_t index() const { return index_; }
  void select(std::uint8_t index) { index_ = index; }
  std::uint8_t& reg(std::uint8_t index) { return regs_[index]; }
  std::uint8_t reg(std::uint8_t index) const { return regs_[index]; }
  // Every register and the index back to 0, as at power-on.
  void clear() {
    regs_.fill(0);
    index_ = 0;
  }
  // A mode's values of the registers from 0 on.
  void load(std::span<const std::uint8_t> values) {
    for (std::size_t i = 0; i < values.size() && i < regs_.size(); ++i) regs_[i] = values[i];
  }

 private:
  std::array<std::uint8_t, 256> regs_{};
  std::uint8_t index_ = 0;
};

}  // namespace qf::platform
