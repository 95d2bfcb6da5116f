// Keys and the mouse in a desktop window, and where a picture lies in it.
#include "platform/host/window_keys.h"

#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include "platform/key_names.h"

namespace qf::platform {
namespace {

TEST(WindowKeys, KeyPressesAreTheKeysAPcKeyboardGives) {
  struct Case {
    int sym, mod;
    BiosKey key;
  } cases[] = {
      {SDLK_F1, KMOD_NONE, named_key("F1")},
      {SDLK_F10, KMOD_NONE, named_key("F10")},
      {SDLK_F3, KMOD_LSHIFT, named_key("Shift-F3")},
      {SDLK_F1, KMOD_LCTRL, {0, 0x5E}},             // Ctrl-F1
      {SDLK_F10, KMOD_RCTRL, {0, 0x67}},            // Ctrl-F10
      {SDLK_F1, KMOD_LALT, {0, 0x68}},              // Alt-F1
      {SDLK_F2, KMOD_LALT | KMOD_LSHIFT, {0, 0x69}},  // Alt wins over Shift, as in the BIOS
      {'x', KMOD_LALT, named_key("Alt-X")},
      {'x', KMOD_RALT, {}},                         // AltGr: the text it types comes as text
      {'c', KMOD_LCTRL, {3, 46}},                   // Ctrl-C, the break
      {'1', KMOD_LALT, named_key("F1")},            // Alt with a digit, as in the terminal
      {'0', KMOD_LALT, named_key("F10")},
      {'3', KMOD_LALT | KMOD_LSHIFT, named_key("Shift-F3")},
      {SDLK_KP_2, KMOD_NUM, {'2', 0x50}},           // Num Lock on: the digit
      {SDLK_KP_2, KMOD_NONE, named_key("Down")},    // off: the cursor key
      {SDLK_KP_9, KMOD_NONE, named_key("PgUp")},
      {SDLK_KP_0, KMOD_NONE, named_key("Insert")},
      {SDLK_KP_PERIOD, KMOD_NONE, named_key("Delete")},
      {SDLK_KP_5, KMOD_NONE, {}},
      {SDLK_KP_ENTER, KMOD_NUM, named_key("Enter")},
      {SDLK_ESCAPE, KMOD_NONE, named_key("Esc")},
      {SDLK_TAB, KMOD_LSHIFT, named_key("Shift-Tab")},
      {SDLK_DELETE, KMOD_NONE, named_key("Delete")},
      {SDLK_PAGEDOWN, KMOD_NONE, named_key("PgDn")},
      {'x', KMOD_NONE, {}},                         // comes as text
      {SDLK_SPACE, KMOD_NONE, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(bios_key_for(c.sym, c.mod), c.key) << c.sym << " " << c.mod;
  EXPECT_TRUE(is_full_screen_key(SDLK_RETURN, KMOD_LALT));
  EXPECT_TRUE(is_full_screen_key(SDLK_KP_ENTER, KMOD_RALT));
  EXPECT_FALSE(is_full_screen_key(SDLK_RETURN, KMOD_NONE));
}

WindowInput key(int sym, int mod = KMOD_NONE) {
  WindowInput in;
  in.kind = WindowInput::Kind::key;
  in.keycode = sym;
  in.modifiers = mod;
  return in;
}
WindowInput text(const std::string& t) {
  WindowInput in;
  in.kind = WindowInput::Kind::text;
  in.text = t;
  return in;
}

// What a window sends for typing: a press, then the text it types. A press that is a key of
// its own does not type its text again; characters outside ASCII are code page 437's.
TEST(WindowKeys, TextIsTypedOnceAndInCodePage437) {
  WindowKeyDecoder d;
  std::vector<BiosKey> got;
  auto feed = [&](const WindowInput& in) {
    for (BiosKey k : d.take(in)) got.push_back(k);
  };
  feed(key('a'));
  feed(text("a"));
  feed(key(SDLK_KP_7, KMOD_NUM));
  feed(text("7"));
  feed(key('x', KMOD_LALT));
  feed(text("x"));
  feed(key('e'));
  feed(text("é"));
  feed(text("€"));  // not in the code page: nothing
  feed(key(SDLK_LSHIFT));
  feed(text("B"));
  const std::vector<BiosKey> want{{'a', 0}, {'7', 0x47}, named_key("Alt-X"), {130, 0}, {'B', 0}};
  EXPECT_EQ(got, want);
}

TEST(WindowGeometry, APictureTakesTheLargestWholeScaleThatFitsCentred) {
  struct Case {
    int window_w, window_h, area_w, area_h;
    PictureArea want;
  } cases[] = {
      {1280, 960, 640, 480, {0, 0, 1280, 960}},
      {1280, 960, 640, 400, {0, 80, 1280, 800}},   // the text screen's square pixels
      {1300, 1000, 640, 480, {10, 20, 1280, 960}},
      {1919, 1080, 640, 480, {319, 60, 1280, 960}},  // a step short of 3x stays at 2x
      {1920, 1440, 640, 480, {0, 0, 1920, 1440}},
      {600, 300, 640, 480, {-20, -90, 640, 480}},   // never below 1x
      {800, 600, 0, 0, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(picture_area(c.window_w, c.window_h, c.area_w, c.area_h), c.want) << c.window_w << "x" << c.window_h;
  EXPECT_EQ(opening_scale(1600, 1168), 2);  // 2x on a large desktop
  EXPECT_EQ(opening_scale(1366, 738), 1);
  EXPECT_EQ(opening_scale(3840, 2100), 4);
  EXPECT_EQ(opening_scale(0, 0), 1);
}

}  // namespace
}  // namespace qf::platform
