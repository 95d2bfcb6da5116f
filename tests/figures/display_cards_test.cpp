// The table of display cards against the emulated ones: each card the host can emulate is
// found by detection as the card of the same name, and the table's orders are sound.
#include "figures/display_cards.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "figures/display_detection.h"
#include "figures/display_state.h"
#include "platform/vga/adapter_spec.h"
#include "platform/vga/emulated_vga.h"

namespace qf {
namespace {

std::string upper(std::string_view s) {
  std::string out;
  for (char c : s) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

TEST(DisplayCards, EveryEmulatedCardIsDetectedAsItself) {
  ASSERT_FALSE(platform::adapter_names().empty());
  for (std::string_view name : platform::adapter_names()) {
    const DisplayCard* card = nullptr;
    for (const DisplayCard& c : DISPLAY_CARDS)
      if (c.name == upper(name)) card = &c;
    ASSERT_NE(card, nullptr) << name << " has no row in the card table";
    platform::AdapterSpec spec;
    std::string error;
    ASSERT_TRUE(platform::parse_adapter_spec(name, spec, error)) << error;
    platform::EmulatedVga vga(spec);
    DisplayState d;
    EXPECT_EQ(detect_display_adapter(d, vga), card->kind == CardKind::none ? 0 : 1) << name;
    EXPECT_EQ(d.adapter_kind, card->kind) << name;
  }
}

TEST(DisplayCards, NamesKindsAndProbeOrdersAreEachUsedOnce) {
  std::set<std::string_view> names;
  std::set<CardKind> kinds;
  std::set<int> orders;
  for (const DisplayCard& c : DISPLAY_CARDS) {
    EXPECT_TRUE(names.insert(c.name).second) << c.name;
    EXPECT_TRUE(kinds.insert(c.kind).second) << c.name;
    EXPECT_EQ(&display_card(c.kind), &c) << c.name;
    EXPECT_EQ(c.probe_order > 0, c.probe != nullptr) << c.name;
    if (c.probe_order > 0) {
      EXPECT_TRUE(orders.insert(c.probe_order).second) << c.name;
    }
    // A card drawn through banks has a routine for them unless it cannot reach past 64 KB.
    if (c.draw != FigureDraw::super_vga) {
      EXPECT_EQ(c.bank, nullptr) << c.name;
    }
  }
  // The probes run from 1 up without a gap.
  EXPECT_EQ(*orders.begin(), 1);
  EXPECT_EQ(*orders.rbegin(), static_cast<int>(orders.size()));
}

}  // namespace
}  // namespace qf
