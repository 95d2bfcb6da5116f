/*
 * Turns characters from a terminal into BIOS keys and mouse events with a small state machine.
 * Characters go in one at a time with the time they came. When nothing is pending they become keys
 * at once; an Escape starts a sequence, which is then gathered until a final character completes
 * it, makes it void, or the delay runs out and it is given back as typed. The steps share one
 * state and the time of the last character, so the calls have to come in the order of time.
 */
#include "platform/host/host_terminal_keys.h"

#include <cctype>
#include <string_view>

#include "format/cp437.h"
#include "platform/host/sequence_parameters.h"
#include "platform/key_names.h"

namespace qf::platform {

namespace {

// The position picks the function key: "!" at 0 gives Shift-F1, "%" at 4 Shift-F5.
constexpr std::string_view SHIFTED_DIGITS = "!@#$%^&*()";
// The longest sequence worth gathering; anything longer is no key and is passed over.
constexpr std::size_t MAX_SEQUENCE = 24;

// Counts on from the scan code of the first key in the row, so it relies on ten consecutive codes
// and on n being 1 to 10.
BiosKey function_key(int n, bool shift) {
  const BiosKey first = shift ? named_key("Shift-F1") : named_key("F1");
  return {0, static_cast<std::uint8_t>(first.scan + n - 1)};
}

std::uint8_t alt_letter_scan(char c) {
  const std::string name = std::string("Alt-") + static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key_by_name(name).value_or(BiosKey{}).scan;
}

}  // namespace

// Writes `key` only when it returns true. Characters beyond ASCII go through code page 437, so
// U+00E9 becomes 130.
bool plain_key(char32_t ch, BiosKey& key) {
  switch (ch) {
    case '\r': case '\n': key = named_key("Enter"); return true;
    case 127: case 8: key = named_key("Backspace"); return true;
    case '\t': key = named_key("Tab"); return true;
    case 27: key = named_key("Esc"); return true;
    default: break;
  }
  if (ch < 128) {
    key = {static_cast<std::uint8_t>(ch), 0};
    return true;
  }
  if (const int code = utf32_to_cp437(ch); code > 0) {
    key = {static_cast<std::uint8_t>(code), 0};
    return true;
  }
  return false;
}

// Ends whatever is pending and gives it back as keys: Esc [ 1 ; cut short becomes Esc, "[", "1"
// and ";". The state is idle afterwards, so a second call gives nothing.
std::vector<TerminalInput> TerminalKeyDecoder::flush() {
  std::vector<TerminalInput> out;
  if (state_ == State::idle) return out;
  if (state_ == State::string) {
    // Escape and "_" typed by themselves; the start of an answer that broke off is no key.
    if (string_length_ == 0) {
      out.push_back(named_key("Esc"));
      out.push_back(BiosKey{'_', 0});
      // Esc _ Esc with nothing after it: the last Escape might have begun the end of a string, but
      // it was typed too, so it is a third key.
      if (string_escape_) out.push_back(named_key("Esc"));
    }
    state_ = State::idle;
    string_length_ = 0;
    string_escape_ = false;
    return out;
  }
  // An Escape typed by itself, and what was typed after it as it was typed.
  out.push_back(named_key("Esc"));
  if (state_ == State::csi) out.push_back(BiosKey{'[', 0});
  if (state_ == State::ss3) out.push_back(BiosKey{'O', 0});
  for (char c : gathered_) out.push_back(BiosKey{static_cast<std::uint8_t>(c), 0});
  state_ = State::idle;
  gathered_.clear();
  return out;
}

std::vector<TerminalInput> TerminalKeyDecoder::key(TerminalInput k) {
  std::vector<TerminalInput> out = flush();
  out.push_back(k);
  return out;
}

int TerminalKeyDecoder::wait_ms(long now_ms) const {
  if (state_ == State::idle) return -1;
  // A character that comes delay_ms after the last one still belongs to the sequence.
  const long left = last_ms_ + delay_ms_ + 1 - now_ms;
  // With the last character at 1000 and a delay of 25, a call at 1010 gives 16, at 1025 still 1,
  // and at 1026 gives 0.
  return left > 0 ? static_cast<int>(left) : 0;
}

// A call made too early changes nothing.
std::vector<TerminalInput> TerminalKeyDecoder::time_passed(long now_ms) {
  if (state_ == State::idle || wait_ms(now_ms) > 0) return {};
  return flush();
}

std::vector<TerminalInput> TerminalKeyDecoder::finish_sequence(char final_byte) {
  const std::string p = gathered_;
  const bool csi = state_ == State::csi;
  // Reset before the many returns below, so that each of them leaves the decoder idle; what they
  // need has been copied already.
  state_ = State::idle;
  gathered_.clear();
  const std::vector<int> n = sequence_parameters(p);
  // xterm's modifier parameter, 2 for Shift (1 + 1): the second of a CSI sequence, the only
  // one of an SS3 sequence.
  const int modifier = csi ? (n.size() > 1 ? n[1] : 0) : n[0];
  // Esc [ 1 ; 2 P gives n = {1, 2} and so Shift-F1. Any other modifier leaves the plain key.
  const bool shift = modifier == 2;
  if (!p.empty() && p[0] == '<') {
    // The mouse: button, column, row. Only presses of the first button and the wheel count.
    const std::vector<int> m = sequence_parameters(p.substr(1));
    // A release ends in "m" and drops out here. Places count from 1, so a 0 would turn into -1
    // below.
    if (!csi || m.size() != 3 || final_byte != 'M' || m[1] < 1 || m[2] < 1) return {};
    // A click with Control held comes as 16 and becomes 0. The bit for moves, 32, stays in, so a
    // drag matches none of the buttons below.
    const int button = m[0] & ~(4 | 8 | 16);  // Shift, Meta and Control do not matter
    // The row goes first, though the terminal sends the column first: Esc [ < 0 ; 10 ; 5 M is row
    // 4, column 9.
    const MousePlace at{m[2] - 1, m[1] - 1};
    if (button == 0) return {TerminalInput({0, MOUSE_CLICK_SCAN}, at)};
    if (button == 64) return {TerminalInput({0, MOUSE_WHEEL_UP_SCAN}, at)};
    if (button == 65) return {TerminalInput({0, MOUSE_WHEEL_DOWN_SCAN}, at)};
    return {};
  }
  switch (final_byte) {
    case 'A': return {named_key("Up")};
    case 'B': return {named_key("Down")};
    case 'C': return {named_key("Right")};
    case 'D': return {named_key("Left")};
    case 'H': return {named_key("Home")};
    case 'F': return {named_key("End")};
    case 'Z': return {named_key("Shift-Tab")};
    case 'P': case 'Q': case 'R': case 'S': return {function_key(final_byte - 'P' + 1, shift)};
    // Esc O M is the Enter of a keypad in application mode.
    case 'M': if (!csi) return {named_key("Enter")}; break;
    case '~':
      if (!csi) break;
      switch (n[0]) {
        case 1: case 7: return {named_key("Home")};
        case 2: return {named_key("Insert")};
        case 3: return {named_key("Delete")};
        case 4: case 8: return {named_key("End")};
        case 5: return {named_key("PgUp")};
        case 6: return {named_key("PgDn")};
        case 11: case 12: case 13: case 14: case 15: return {function_key(n[0] - 10, shift)};
        // The numbering leaves out 16, so the offset grows by one: 15 is F5, 17 is F6 and 21 is
        // F10.
        case 17: case 18: case 19: case 20: case 21: return {function_key(n[0] - 11, shift)};
        default: break;
      }
      break;
    default: break;
  }
  return {};
}

std::vector<TerminalInput> TerminalKeyDecoder::character(char32_t ch, long now_ms) {
  std::vector<TerminalInput> out;
  // Late characters must not join the old sequence: Esc and then "a" after 30 ms gives Esc and
  // "a", not Alt-A.
  if (state_ != State::idle && wait_ms(now_ms) == 0) out = flush();
  last_ms_ = now_ms;
  switch (state_) {
    case State::idle:
      if (ch == 27) {
        state_ = State::escape;
        return out;
      }
      break;
    case State::escape:
      // Idle unless a branch below begins a sequence.
      state_ = State::idle;
      if (ch == '[') {
        state_ = State::csi;
        return out;
      }
      if (ch == 'O') {
        state_ = State::ss3;
        return out;
      }
      if (ch == '_') {
        state_ = State::string;
        string_length_ = 0;
        string_escape_ = false;
        return out;
      }
      if (ch >= '0' && ch <= '9') {
        out.push_back(function_key(ch == '0' ? 10 : static_cast<int>(ch - '0'), false));
        return out;
      }
      // The test for ASCII comes before the cast, which could turn a larger character into one of
      // these by cutting it short.
      if (const std::size_t at = ch < 128 ? SHIFTED_DIGITS.find(static_cast<char>(ch)) : std::string_view::npos;
          at != std::string_view::npos) {
        out.push_back(function_key(static_cast<int>(at) + 1, true));
        return out;
      }
      if (ch < 128 && std::isalpha(static_cast<int>(ch))) {
        out.push_back(BiosKey{0, alt_letter_scan(static_cast<char>(ch))});
        return out;
      }
      // The Escape was a key of its own. A second one may still begin a sequence, so Esc Esc [ A
      // gives Esc and Up.
      out.push_back(named_key("Esc"));
      if (ch == 27) {
        state_ = State::escape;
        return out;
      }
      break;
    case State::string:
      if ((string_escape_ && ch == '\\') || ch == 7) {
        state_ = State::idle;
        string_length_ = 0;
        string_escape_ = false;
        return out;
      }
      // The Escape before this character did not end the string, so it is counted now as part of
      // it.
      if (string_escape_) ++string_length_;
      string_escape_ = ch == 27;
      if (!string_escape_) ++string_length_;
      return out;
    case State::csi:
    case State::ss3:
      // In such sequences 0x40 to 0x7E is the final byte; 0x20 to 0x3F are parameters and are
      // gathered.
      if (ch >= 0x40 && ch <= 0x7E) {
        for (const TerminalInput& k : finish_sequence(static_cast<char>(ch))) out.push_back(k);
        return out;
      }
      if (ch >= 0x20 && ch < 0x40 && gathered_.size() < MAX_SEQUENCE) {
        gathered_.push_back(static_cast<char>(ch));
        return out;
      }
      // Not a sequence after all (or one too long to be a key): passed over.
      state_ = State::idle;
      gathered_.clear();
      // A control character or one beyond ASCII is still a key by itself: Esc [ 1 and then Enter
      // gives Enter alone.
      if (ch < 0x20 || ch >= 0x7F) break;
      return out;
  }
  if (BiosKey k; plain_key(ch, k)) out.push_back(k);
  return out;
}

}  // namespace qf::platform
