/*
 * Implements the port's alternating index and data writes and the bulk palette load, which
 * bypasses that alternation.
 */
#include "platform/vga/attribute_controller.h"

namespace qf::platform {

void AttributeController::write(std::uint8_t value) {
  // Data for an index past the registers is dropped, but the flip-flop still turns.
  if (!data_next_) index_ = value & INDEX_BITS;
  else if (index_ < regs_.size()) regs_[index_] = value;
  data_next_ = !data_next_;
}

void AttributeController::clear() {
  regs_.fill(0);
  index_ = 0;
  data_next_ = false;
}

void AttributeController::set_palette(std::span<const std::uint8_t> entries) {
  for (std::size_t i = 0; i < PALETTE_ENTRIES && i < entries.size(); ++i) regs_[i] = entries[i] & PALETTE_BITS;
  if (entries.size() > PALETTE_ENTRIES) regs_[OVERSCAN] = entries[PALETTE_ENTRIES];
}

}  // namespace qf::platform
