/*
 * Maps key presses by SDL key code and modifiers, and decodes typed text from UTF-8 into the
 * characters that have a key. A press without a key of its own gives an empty one, and its
 * character, if any, is left to the text event that follows. One flag links the two paths: a press
 * that gives a key and would also type marks the next text to be dropped. Input must therefore
 * reach the same decoder in the order the window sent it.
 */
#include "platform/host/window_keys.h"

// Only the key codes: the window module is the one that links SDL.
#include <SDL2/SDL_keycode.h>

#include <optional>
#include <string>
#include <utility>

#include "platform/host/host_terminal_keys.h"
#include "platform/key_names.h"

namespace qf::platform {

namespace {

// F2 to F10 follow on from these, so Ctrl-F10 is 0x5E + 9 = 0x67, just below Alt-F1.
constexpr std::uint8_t CTRL_F1_SCAN = 0x5E, ALT_F1_SCAN = 0x68;

BiosKey function_key(int n, int mod) {  // n from 0 (F1)
  std::uint8_t first = named_key("F1").scan;
  if (mod & KMOD_ALT) first = ALT_F1_SCAN;
  else if (mod & KMOD_CTRL) first = CTRL_F1_SCAN;
  else if (mod & KMOD_SHIFT) first = named_key("Shift-F1").scan;
  return {0, static_cast<std::uint8_t>(first + n)};
}

// The keypad's keys: with Num Lock its digit (and the scan code of its key), else the cursor
// or editing key it is marked with.
BiosKey keypad_key(int sym, bool numlock) {
  struct Pad {
    int sym;
    char digit;
    BiosKey cursor;
  };
  static constexpr Pad PAD[] = {
      {SDLK_KP_7, '7', named_key("Home")}, {SDLK_KP_8, '8', named_key("Up")},     {SDLK_KP_9, '9', named_key("PgUp")},
      {SDLK_KP_4, '4', named_key("Left")}, {SDLK_KP_5, '5', {0, 0x4C}},           {SDLK_KP_6, '6', named_key("Right")},
      {SDLK_KP_1, '1', named_key("End")},  {SDLK_KP_2, '2', named_key("Down")},   {SDLK_KP_3, '3', named_key("PgDn")},
      {SDLK_KP_0, '0', named_key("Insert")}, {SDLK_KP_PERIOD, '.', named_key("Delete")},
  };
  for (const Pad& p : PAD)
    if (p.sym == sym) {
      if (!numlock) return p.cursor.scan == 0x4C ? BiosKey{} : p.cursor;  // 5 moves nothing
      return {static_cast<std::uint8_t>(p.digit), p.cursor.scan};
    }
  return {};
}

}  // namespace

// Either Alt key counts here. The same press also maps to Enter in bios_key_for, so a caller has
// to ask this first to keep the toggle from typing.
bool is_full_screen_key(int sym, int mod) { return (mod & KMOD_ALT) && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER); }

BiosKey bios_key_for(int sym, int mod) {
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool alt = (mod & KMOD_LALT) != 0;
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  if (sym >= SDLK_F1 && sym <= SDLK_F10) return function_key(sym - SDLK_F1, mod);
  // Alt is left out of the modifiers passed on, else function_key would pick its Alt row: Alt-3
  // gives n = 2, F3, and Alt-0 gives n = 9, F10.
  if (alt && sym >= '0' && sym <= '9') return function_key(sym == '0' ? 9 : sym - '1', shift ? KMOD_SHIFT : 0);
  if ((alt || ctrl) && sym >= 'a' && sym <= 'z') {
    const std::optional<BiosKey> letter = key_by_name(std::string("Alt-") + static_cast<char>(sym - 'a' + 'A'));
    if (!letter) return {};
    if (alt) return *letter;
    // Ctrl-C is 'c' - 'a' + 1 = 3, with the scan code of Alt-C, since both are the same key.
    return {static_cast<std::uint8_t>(sym - 'a' + 1), letter->scan};
  }
  // An empty answer means no keypad key, or 5 without Num Lock; both go on to the switch, where 5
  // ends as none.
  if (const BiosKey k = keypad_key(sym, (mod & KMOD_NUM) != 0); k.ch != 0 || k.scan != 0) return k;
  switch (sym) {
    case SDLK_ESCAPE: return named_key("Esc");
    case SDLK_RETURN: case SDLK_KP_ENTER: return named_key("Enter");
    case SDLK_BACKSPACE: return named_key("Backspace");
    case SDLK_TAB: return shift ? named_key("Shift-Tab") : named_key("Tab");
    case SDLK_UP: return named_key("Up");
    case SDLK_DOWN: return named_key("Down");
    case SDLK_LEFT: return named_key("Left");
    case SDLK_RIGHT: return named_key("Right");
    case SDLK_HOME: return named_key("Home");
    case SDLK_END: return named_key("End");
    case SDLK_PAGEUP: return named_key("PgUp");
    case SDLK_PAGEDOWN: return named_key("PgDn");
    case SDLK_INSERT: return named_key("Insert");
    case SDLK_DELETE: return named_key("Delete");
    default: return {};
  }
}

std::vector<BiosKey> WindowKeyDecoder::take(const WindowInput& in) {
  std::vector<BiosKey> keys;
  if (in.kind == WindowInput::Kind::key) {
    const BiosKey k = bios_key_for(in.keycode, in.modifiers);
    const bool gave = k.ch != 0 || k.scan != 0;
    if (gave) keys.push_back(k);
    // The presses that give a key and also type (Alt or Ctrl with a character key, the keypad's
    // digits): their text is not typed again.
    const bool types = (in.keycode >= 32 && in.keycode < 127) || (in.keycode >= SDLK_KP_1 && in.keycode <= SDLK_KP_PERIOD);
    drop_text_ = gave && types;
    return keys;
  }
  if (in.kind != WindowInput::Kind::text) {
    drop_text_ = false;
    return keys;
  }
  // Reading the flag also clears it, so one press swallows one text event at most.
  if (std::exchange(drop_text_, false)) return keys;
  // UTF-8 text, a character at a time.
  for (std::size_t at = 0; at < in.text.size();) {
    const auto lead = static_cast<unsigned char>(in.text[at]);
    const int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
    ++at;
    if (extra < 0) continue;
    char32_t c = extra == 0 ? lead : extra == 1 ? lead & 0x1Fu : extra == 2 ? lead & 0x0Fu : lead & 0x07u;
    bool whole = true;
    for (int i = 0; i < extra; ++i, ++at) {
      if (at >= in.text.size() || (static_cast<unsigned char>(in.text[at]) & 0xC0) != 0x80) {
        // The byte that broke the sequence is not consumed but read as the next lead: C3 41 loses
        // C3 and still types A.
        whole = false;
        break;
      }
      c = (c << 6) | (static_cast<unsigned char>(in.text[at]) & 0x3Fu);
    }
    BiosKey k;
    if (whole && c >= 32 && plain_key(c, k)) keys.push_back(k);
  }
  return keys;
}

}  // namespace qf::platform
