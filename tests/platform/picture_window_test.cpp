// Figures on a desktop: the picture's window. These run where a desktop is, and under a
// virtual X server in the test suite (the `picture_window` test).
#include "platform/host/picture_window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/key_names.h"
#include "tests/support/temp_folder.h"

namespace qf::platform {
namespace {

// Opens the real figure window, shows it synthetic frames and reads its pixels back, and puts
// events into SDL's queue to see which BIOS keys come out. Tests that need a window skip
// themselves when neither display variable is set to a non-empty value. The colour helpers bring a
// frame and the window's pixels to the same 8-bit scale, so they can be compared exactly.
bool have_desktop() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

// Red grows from 0 to 63 across the frame and green down it, while blue changes at each step, so a
// picture shifted by one pixel shows. Both sizes must be above 1, as the divisors are one less.
Frame pattern(int width, int height) {
  Frame f{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      f.rgb.insert(f.rgb.end(), {std::uint8_t(x * 63 / (width - 1)), std::uint8_t(y * 63 / (height - 1)), std::uint8_t((x + y) & 63)});
  return f;
}

// The frame's pixel as the window shows it: the monitor's 4:3 area, 8-bit values.
std::array<std::uint8_t, 3> frame_colour(const Frame& f, int x, int y) {
  // Pixels lie row by row, three bytes each: in a frame 640 wide, pixel (2, 1) starts at (640 + 2)
  // * 3 = 1926.
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(f.width) + static_cast<std::size_t>(x)) * 3;
  // Widens 0..63 to 0..255, rounding down: 63 gives 255 and 32 gives 129. The tests compare for
  // equality, so the window has to round the same way.
  return {std::uint8_t(f.rgb[at] * 255 / 63), std::uint8_t(f.rgb[at + 1] * 255 / 63), std::uint8_t(f.rgb[at + 2] * 255 / 63)};
}

std::array<std::uint8_t, 3> shown_colour(const Frame& shown, int x, int y) {
  // The window's pixels are 8-bit already and need no widening.
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(shown.width) + static_cast<std::size_t>(x)) * 3;
  return {shown.rgb[at], shown.rgb[at + 1], shown.rgb[at + 2]};
}

// Queues a key press as if it came from the desktop. SDL copies the event, so a local one is
// enough.
void push_key(SDL_Keycode sym, Uint16 mod) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

TEST(PictureWindow, NoDesktopNoWindow) {
  const char* x = std::getenv("DISPLAY");
  // The text is copied because changing the environment may invalidate the pointer from getenv.
  // The pointers themselves serve later only to tell whether a variable was set.
  const std::string saved = x ? x : "";
  const char* w = std::getenv("WAYLAND_DISPLAY");
  const std::string saved_w = w ? w : "";
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  EXPECT_EQ(PictureWindow::open_on_desktop(), nullptr);
  // A variable that was unset stays unset. Without restoring the others, later tests in this
  // process would find no desktop and skip.
  if (x) ::setenv("DISPLAY", saved.c_str(), 1);
  if (w) ::setenv("WAYLAND_DISPLAY", saved_w.c_str(), 1);
}

// Without the window module the desktop has no window for figures (the terminal draws them).
TEST(PictureWindow, NoWindowModuleNoWindow) {
  if (!have_desktop()) GTEST_SKIP() << "no desktop";
  test::TempFolder t;
  // First no folder to search, then a folder without the module. The default search must still
  // succeed, which shows that the module was what was missing.
  EXPECT_EQ(PictureWindow::open_on_desktop({}), nullptr);
  EXPECT_EQ(PictureWindow::open_on_desktop({t.path()}), nullptr);
  EXPECT_NE(PictureWindow::open_on_desktop(), nullptr);
}

TEST(PictureWindow, ShowsTheFrameAtFourToThreeInWholePixels) {
  if (!have_desktop()) GTEST_SKIP() << "no desktop";
  auto window = PictureWindow::open_on_desktop();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->visible());
  int width = 0, height = 0;
  window->size(width, height);
  ASSERT_GT(width, 0);
  // The width is a whole multiple of 640 and the height follows at 4:3, for example 1280 by 960
  // with a scale of 2.
  EXPECT_EQ(width % 640, 0);
  EXPECT_EQ(width * 3, height * 4);
  const int scale = width / 640;

  const Frame full = pattern(640, 480);
  window->show(full);
  EXPECT_TRUE(window->visible());
  const Frame shown = window->shown_pixels();
  ASSERT_EQ(shown.width, width);
  for (int y = 0; y < 480; y += 7)
    for (int x = 0; x < 640; x += 5) {
      // Each frame pixel becomes a block of scale by scale window pixels. Comparing its first and
      // last corner shows that the block is neither shifted nor blended with its neighbours.
      ASSERT_EQ(shown_colour(shown, x * scale, y * scale), frame_colour(full, x, y)) << x << ", " << y;
      ASSERT_EQ(shown_colour(shown, x * scale + scale - 1, y * scale + scale - 1), frame_colour(full, x, y));
    }

  // A mode of fewer pixels fills the same 4:3 area (sampled in the middle of each pixel).
  const Frame small = pattern(320, 200);
  window->show(small);
  const Frame shown_small = window->shown_pixels();
  for (int y = 0; y < 200; y += 9)
    for (int x = 0; x < 320; x += 11) {
      // Doubling the coordinates gives the middle of a pixel in whole numbers. At 1280 by 960,
      // column 11 covers 44 to 47 and is sampled at 23 * 1280 / 640 = 46. Rows are 4.8 pixels high
      // there, so their edges fall between window pixels and only the middle is certain.
      const int wx = (2 * x + 1) * width / 640, wy = (2 * y + 1) * height / 400;
      ASSERT_EQ(shown_colour(shown_small, wx, wy), frame_colour(small, x, y)) << x << ", " << y;
    }
  window->hide();
  EXPECT_FALSE(window->visible());
}

TEST(PictureWindow, KeysInTheWindowAreTheProgramsAndClosingIsEscape) {
  if (!have_desktop()) GTEST_SKIP() << "no desktop";
  auto window = PictureWindow::open_on_desktop();
  ASSERT_NE(window, nullptr);
  window->show(pattern(640, 480));
  push_key(SDLK_F3, KMOD_LSHIFT);
  push_key(SDLK_F7, KMOD_NONE);
  push_key(SDLK_RETURN, KMOD_NONE);
  // A space arrives as a text event, not as a key press. It must keep its place between Enter and
  // the close request.
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.text[0] = ' ';
  SDL_PushEvent(&text);
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&close);
  std::vector<BiosKey> got;
  BiosKey k;
  while (window->poll_key(k)) got.push_back(k);
  const std::vector<BiosKey> want{named_key("Shift-F3"), named_key("F7"), named_key("Enter"), {' ', 0}, named_key("Esc")};
  EXPECT_EQ(got, want);
  // A hidden window takes no keys.
  window->hide();
  // The event is queued after the window is hidden, so it must be ignored, not kept for later.
  push_key(SDLK_F3, KMOD_NONE);
  EXPECT_FALSE(window->key_waiting());
}

// Shift counts from the left key, the right one or both, as KMOD_SHIFT holds both bits. Alt with a
// letter is translated here.
TEST(PictureWindow, KeyTranslation) {
  EXPECT_EQ(bios_key_for(SDLK_F1, KMOD_NONE), named_key("F1"));
  EXPECT_EQ(bios_key_for(SDLK_F10, KMOD_RSHIFT), named_key("Shift-F10"));
  EXPECT_EQ(bios_key_for(SDLK_ESCAPE, KMOD_NONE), named_key("Esc"));
  EXPECT_EQ(bios_key_for('x', KMOD_LALT), named_key("Alt-X"));
  EXPECT_EQ(bios_key_for(SDLK_TAB, KMOD_SHIFT), named_key("Shift-Tab"));
  EXPECT_EQ(bios_key_for(SDLK_PAGEDOWN, KMOD_NONE), named_key("PgDn"));
  // A key of {0, 0} means no key. Translating the press as well as the text event would type the
  // letter twice.
  EXPECT_EQ(bios_key_for('x', KMOD_NONE), (BiosKey{0, 0}));  // comes as text
}

}  // namespace
}  // namespace qf::platform
