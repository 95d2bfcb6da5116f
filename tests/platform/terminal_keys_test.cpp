// The characters a terminal sends, made into keys: Alt with a digit as a function key, the
// sequences of terminals whose description lacks them, and the escape delay at its boundary.
#include "platform/host/host_terminal_keys.h"
#include "platform/host/terminal_description.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/key_names.h"

namespace qf::platform {
namespace {

// Feeds the characters, all at one time, and names the keys that came out, blank-separated;
// "|" in the input lets the delay pass (a pause longer than the escape delay).
std::string decode(std::string_view input) {
  TerminalKeyDecoder d;
  long now = 1000;
  std::string out;
  auto add = [&](const std::vector<TerminalInput>& keys) {
    for (const TerminalInput& k : keys) {
      std::string name = key_name(k.key);
      if (k.key.scan == MOUSE_CLICK_SCAN) name = "Click";
      if (k.key.scan == MOUSE_WHEEL_UP_SCAN) name = "WheelUp";
      if (k.key.scan == MOUSE_WHEEL_DOWN_SCAN) name = "WheelDown";
      if (is_mouse_key(k.key)) name += ":" + std::to_string(k.mouse.row) + ":" + std::to_string(k.mouse.column);
      out += (out.empty() ? "" : " ") + name;
    }
  };
  for (char c : input) {
    if (c == '|') {
      now += TerminalKeyDecoder::ESCAPE_DELAY_MS + 1;
      add(d.time_passed(now));
      continue;
    }
    add(d.character(static_cast<unsigned char>(c), now));
  }
  now += 1000;
  add(d.time_passed(now));
  return out;
}

TEST(TerminalKeys, SequencesAreKeys) {
  struct Case {
    std::string input, keys;
  } cases[] = {
      // Alt with a digit: the function keys; Alt with a shifted digit: Shift-F1 ... Shift-F10.
      {"\x1b" "1", "F1"},
      {"\x1b" "5", "F5"},
      {"\x1b" "0", "F10"},
      {"\x1b#", "Shift-F3"},
      {"\x1b)", "Shift-F10"},
      {"\x1b!", "Shift-F1"},
      // Alt with a letter, either case.
      {"\x1bx", "Alt-X"},
      {"\x1bS", "Alt-S"},
      // PF1-PF4, and xterm's function keys that a VT100's description has no names for.
      {"\x1bOP", "F1"},
      {"\x1bOS", "F4"},
      {"\x1b[15~", "F5"},
      {"\x1b[21~", "F10"},
      {"\x1b[1;2R", "Shift-F3"},
      {"\x1bO2R", "Shift-F3"},
      {"\x1b[21;2~", "Shift-F10"},
      {"\x1b[A\x1b[B\x1b[5~\x1b[6~\x1b[H\x1b[4~\x1b[3~\x1b[Z", "Up Down PgUp PgDn Home End Delete Shift-Tab"},
      // A sequence that is no key of the program's is passed over whole, not taken as Escape.
      {"\x1b[24~a", "a"},
      // The mouse in SGR form: a press of the first button at column 10, row 5 (from 1), the
      // wheel; releases, the other buttons and moves are passed over.
      {"\x1b[<0;10;5M", "Click:4:9"},
      {"\x1b[<0;80;25Mx\x1b[<0;80;25m", "Click:24:79 x"},
      {"\x1b[<64;3;2M\x1b[<65;3;2M", "WheelUp:1:2 WheelDown:1:2"},
      {"\x1b[<16;1;1M", "Click:0:0"},  // with Control
      {"\x1b[<2;10;5M\x1b[<32;10;5M\x1b[<35;10;5M\x1b[<0;0;5M\x1b[<0;5M", ""},
      {"\x1b[200~x", "x"},
      // Escape alone, twice, or before a key that is no Alt key.
      {"\x1b", "Esc"},
      {"\x1b\x1b", "Esc Esc"},
      {"\x1b\r", "Esc Enter"},
      {"\x1b-", "Esc -"},
      // A pause after Escape: the digit is a digit, the bracket a bracket.
      {"\x1b|1", "Esc 1"},
      {"\x1b|[A", "Esc [ A"},
      {"\x1b[|A", "Esc [ A"},
      // A terminal's answers that come late, after the program stopped waiting for them, are
      // no keys: the kitty graphics answer (an application string, to ESC \ or BEL), the
      // device attributes, the cell size; Escape and "_" typed alone are keys; an answer
      // broken off by a pause is dropped.
      {"a\x1b_Gi=31;OK\x1b\\b", "a b"},
      {"\x1b_Gi=31;ENOTSUPPORTED:\x07" "c", "c"},
      {"\x1b[?62;4;22c\x1b[6;13;6tx", "x"},
      {"\x1b_|x", "Esc _ x"},
      {"\x1b_Gi=31|x", "x"},
      // Plain keys.
      {"ab\r\t\x7f", "a b Enter Tab Backspace"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.input), c.keys) << "input " << c.input.substr(1);
}

TEST(TerminalKeys, TheEscapeDelayAtItsBoundary) {
  constexpr int delay = TerminalKeyDecoder::ESCAPE_DELAY_MS;
  {
    TerminalKeyDecoder d;
    EXPECT_EQ(d.wait_ms(0), -1);
    EXPECT_TRUE(d.character(27, 100).empty());
    EXPECT_EQ(d.wait_ms(100), delay + 1);
    EXPECT_EQ(d.wait_ms(100 + delay), 1);
    // Still waiting at the delay itself: nothing yet.
    EXPECT_TRUE(d.time_passed(100 + delay).empty());
    // The digit that comes exactly at the delay belongs to the Escape.
    EXPECT_EQ(d.character('0', 100 + delay), std::vector<TerminalInput>{named_key("F10")});
    EXPECT_EQ(d.wait_ms(200), -1);
  }
  {
    TerminalKeyDecoder d;
    EXPECT_TRUE(d.character(27, 100).empty());
    EXPECT_EQ(d.wait_ms(100 + delay + 1), 0);
    // One millisecond later it is an Escape of its own, and the digit a digit.
    const std::vector<TerminalInput> keys = d.character('0', 100 + delay + 1);
    EXPECT_EQ(keys, (std::vector<TerminalInput>{named_key("Esc"), BiosKey{'0', 0}}));
  }
  {
    TerminalKeyDecoder d;
    EXPECT_TRUE(d.character(27, 100).empty());
    EXPECT_EQ(d.time_passed(100 + delay + 1), std::vector<TerminalInput>{named_key("Esc")});
    EXPECT_EQ(d.wait_ms(100 + delay + 1), -1);
  }
  {
    // Each character of a sequence has its own delay from the one before.
    TerminalKeyDecoder d;
    EXPECT_TRUE(d.character(27, 100).empty());
    EXPECT_TRUE(d.character('[', 100 + delay).empty());
    EXPECT_TRUE(d.character('2', 100 + 2 * delay).empty());
    EXPECT_TRUE(d.character('1', 100 + 3 * delay).empty());
    EXPECT_EQ(d.character('~', 100 + 4 * delay), std::vector<TerminalInput>{named_key("F10")});
  }
  {
    // A key the terminal library recognised ends a pending Escape first.
    TerminalKeyDecoder d;
    EXPECT_TRUE(d.character(27, 100).empty());
    EXPECT_EQ(d.key(named_key("F2")), (std::vector<TerminalInput>{named_key("Esc"), named_key("F2")}));
  }
}

// The description a terminal runs on: its own, else the nearest the host has, the xterm
// family's for a kind that names xterm; none when the host has none of them.
TEST(TerminalDescriptions, AnUnknownKindRunsOnTheNearest) {
  const auto all = [](const std::string&) { return true; };
  const auto debian = [](const std::string& n) {
    return n == "xterm-256color" || n == "xterm" || n == "ansi" || n == "vt100" || n == "linux";
  };
  const auto bare = [](const std::string& n) { return n == "vt100"; };
  struct Case {
    const char* term;
    std::function<bool(const std::string&)> known;
    const char* runs_on;
  } cases[] = {
      {"linux", debian, "linux"},         {"xterm-kitty", debian, "xterm-256color"}, {"xterm-ghostty", all, "xterm-ghostty"},
      {"alacritty", debian, "ansi"},      {"", debian, "ansi"},                     {"xterm-kitty", bare, "vt100"},
      {"foot", [](const std::string&) { return false; }, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(terminal_description(c.term, c.known), c.runs_on) << c.term;
  // The host's own database: a kind it has, one it lacks, one that cannot move its cursor.
  EXPECT_TRUE(read_terminal_description("xterm").moves_cursor);
  EXPECT_FALSE(read_terminal_description("qf-no-such-terminal").found);
  EXPECT_TRUE(read_terminal_description("dumb").found);
  EXPECT_FALSE(read_terminal_description("dumb").moves_cursor);
}

}  // namespace
}  // namespace qf::platform
