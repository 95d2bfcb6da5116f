#pragma once
// A window of the desktop, as the window module (SDL2 video) makes it: it shows a picture at
// the largest whole scale that fits it, centred on black, nearest-neighbour, and hands back
// what was done in it. The picture's area at scale 1 is given with each picture: 640 x 480 for
// the 4:3 of a monitor of the time, 640 x 400 for the text screen's own square pixels.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/host/host_modules.h"
#include "platform/vga/emulated_vga.h"

namespace qf::platform {

inline constexpr int MONITOR_WIDTH = 640, MONITOR_HEIGHT = 480;

// What was done in the window since it was last asked.
struct WindowInput {
  enum class Kind { key, text, close, click, wheel, drop };
  Kind kind = Kind::key;
  int keycode = 0, modifiers = 0;  // a key press: SDL's key code and modifiers
  int x = 0, y = 0;                // a click or a turn of the wheel: where, in the window's pixels
  int turn = 0;                    // the wheel: 1 away from the user, -1 towards
  std::string text;                // typed text (UTF-8), or the path of a dropped file
};

// Where a picture lies in the window, in the window's pixels.
struct PictureArea {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const PictureArea&, const PictureArea&) = default;
};

// The area of a picture of `area_width` x `area_height` at scale 1 in a window of that size: at
// the largest whole scale that fits (at least 1), centred.
constexpr PictureArea picture_area(int window_width, int window_height, int area_width, int area_height) {
  if (area_width <= 0 || area_height <= 0) return {};
  const int scale = std::max(1, std::min(window_width / area_width, window_height / area_height));
  const int w = area_width * scale, h = area_height * scale;
  return {(window_width - w) / 2, (window_height - h) / 2, w, h};
}

// The whole scale a window opens at on a desktop of that usable size: the largest multiple of
// the monitor's 640 x 480 that fits, at least 1.
constexpr int opening_scale(int usable_width, int usable_height) {
  return std::max(1, std::min(usable_width / MONITOR_WIDTH, usable_height / MONITOR_HEIGHT));
}

// The window module's window: hidden until shown; it draws itself again when uncovered or
// resized.
class DesktopWindow {
 public:
  virtual ~DesktopWindow() = default;
  // Shows the frame over the given area (brings the window up when hidden).
  virtual void show(const Frame& frame, int area_width, int area_height) = 0;
  virtual void hide() = 0;  // what was done in it meanwhile is dropped
  virtual void take_input(std::vector<WindowInput>& into) = 0;
  // Waits until something is done in the window, at most that long.
  virtual void wait_input(int milliseconds) = 0;
  virtual void toggle_full_screen() = 0;
  virtual bool numlock_on() const = 0;
  virtual void size(int& width, int& height) const = 0;
  virtual Frame shown_pixels() const = 0;  // the window's pixels, 8 bits a colour
};

// The window module and its factory: a window, or null when the video system does not start.
inline constexpr const char* WINDOW_MODULE = "qf-picture-window.so";
inline constexpr const char* WINDOW_FACTORY = "qf_open_desktop_window";
QF_HOST_MODULE_FACTORY DesktopWindow* qf_open_desktop_window();

// Whether this session has a graphical desktop ($DISPLAY or $WAYLAND_DISPLAY set).
bool host_has_desktop();

}  // namespace qf::platform
