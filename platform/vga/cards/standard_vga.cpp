// A plain VGA: the standard registers and BIOS only, 256 KB.
#include "platform/vga/cards/card_base.h"

namespace qf::platform {

namespace {

class StandardVga : public Personality {
 public:
  int default_memory_kb() const override { return 256; }
};

// An adapter older than the VGA: its BIOS knows none of the VGA functions.
class NoVga : public Personality {
 public:
  int default_memory_kb() const override { return 256; }
  bool is_vga() const override { return false; }
};

}  // namespace

std::unique_ptr<Personality> make_standard_vga(const AdapterSpec&) { return std::make_unique<StandardVga>(); }
std::unique_ptr<Personality> make_no_vga(const AdapterSpec&) { return std::make_unique<NoVga>(); }

}  // namespace qf::platform
