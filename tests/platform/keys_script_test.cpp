// The key-name table and the headless key script.
#include <gtest/gtest.h>

#include <set>

#include "platform/headless/headless_platform.h"
#include "platform/key_names.h"

namespace qf::platform {
namespace {

// Checks the key names against their key codes in both directions, then feeds scripts to the
// headless keyboard and reads them back by waiting, polling or raw character reads. The last test
// steps the headless clock by hand through midnight and the ends of months.
TEST(KeyNames, RoundTripAndUniqueness) {
  std::set<std::string_view> names;
  // Two names for one key would leave key_name without a single answer.
  std::set<std::pair<int, int>> keys;
  for (const KeyName& k : KEY_NAMES) {
    EXPECT_TRUE(names.insert(k.name).second) << k.name;
    EXPECT_TRUE(keys.insert({k.key.ch, k.key.scan}).second) << k.name;
    EXPECT_EQ(key_by_name(k.name), k.key) << k.name;
    EXPECT_EQ(key_name(k.key), k.name);
  }
  // Names are matched with their case, so "enter" and "ESC" are unknown.
  for (const char* bad : {"enter", "ESC", "F11", "Alt-1", "Shift-F11", "Ctrl-C", "", "Alt-"})
    EXPECT_FALSE(key_by_name(bad)) << bad;
}

TEST(KeyScript, TokensTypeTheirCharactersUnlessNamed) {
  HeadlessKeyboard k;
  std::string error;
  // Spaces only separate tokens. "psalm" is no key name, so it is typed as five characters with
  // scan code 0.
  ASSERT_TRUE(k.load_script("  Enter psalm  F10 Alt-X x ", error));
  std::vector<BiosKey> got;
  while (k.keys_left()) got.push_back(k.wait_key());
  const std::vector<BiosKey> want{{13, 0x1C}, {'p', 0}, {'s', 0}, {'a', 0}, {'l', 0}, {'m', 0},
                                  {0, 68},    {0, 45},  {'x', 0}};
  EXPECT_EQ(got, want);
  // An exhausted script ends the run instead of leaving the program waiting.
  EXPECT_THROW(k.wait_key(), RunEnded);
  // @ahead must be followed by a key.
  EXPECT_FALSE(k.load_script("Enter @ahead", error));
}

TEST(KeyScript, OnlyTypedAheadKeysAreSeenByAPoll) {
  HeadlessKeyboard k;
  std::string error;
  // @ahead covers just the next token: Esc is visible to a poll, Enter is not.
  ASSERT_TRUE(k.load_script("F7 @ahead Esc Enter", error));
  EXPECT_FALSE(k.key_waiting());  // F7 is pressed when the program waits for it
  EXPECT_EQ(k.wait_key().scan, 65);
  EXPECT_TRUE(k.key_waiting());  // Esc was typed ahead
  EXPECT_EQ(k.wait_key().ch, 27);
  EXPECT_FALSE(k.key_waiting());
  EXPECT_EQ(k.wait_key().ch, 13);
}

TEST(KeyScript, RawReadsGiveExtendedKeysInTwoParts) {
  HeadlessKeyboard k;
  std::string error;
  ASSERT_TRUE(k.load_script("Delete y", error));
  // An extended key reads as 0 first, then as its scan code, 83 for Delete.
  EXPECT_EQ(k.read_char(), 0);
  EXPECT_TRUE(k.scan_pending());
  EXPECT_EQ(k.read_char(), 83);
  EXPECT_EQ(k.read_char(), 'y');
}

TEST(HeadlessClock, TicksAndMidnight) {
  HeadlessClock c;
  c.set_start({1993, 2, 16, 0, 0, 0, 0}, TICKS_PER_DAY - 2);
  bool midnight = false;
  EXPECT_EQ(c.bios_ticks(midnight), TICKS_PER_DAY - 2);
  EXPECT_FALSE(midnight);
  // Three ticks from two before midnight give a count of 1 on the next day. The first read after
  // that reports midnight and clears the flag.
  c.advance(3);
  EXPECT_EQ(c.bios_ticks(midnight), 1u);
  EXPECT_TRUE(midnight);
  EXPECT_EQ(c.bios_ticks(midnight), 1u);
  EXPECT_FALSE(midnight);  // reported once
  EXPECT_EQ(c.now().day, 17);
  c.set_start({1992, 12, 31, 0, 0, 0, 0}, TICKS_PER_DAY - 1);
  c.advance(1);
  EXPECT_EQ(c.now().year, 1993);
  EXPECT_EQ(c.now().month, 1);
  EXPECT_EQ(c.now().day, 1);
  c.set_start({1992, 2, 28, 0, 0, 0, 0}, 0);
  c.advance(TICKS_PER_DAY);
  EXPECT_EQ(c.now().day, 29);  // a leap year
  c.set_start({}, 65543);  // one hour of ticks
  EXPECT_EQ(c.now().hour, 1);
}

}  // namespace
}  // namespace qf::platform
