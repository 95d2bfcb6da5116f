#pragma once
// A figure on a graphical desktop: a window of its own showing the display card's frame at
// 4:3, scaled by a whole number where the desktop has room. Keys typed in the window are the
// program's keys; closing the window is Escape. The text screen stays in the terminal. The
// window itself is the window module's (SDL2 video).
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/host_modules.h"
#include "platform/keyboard.h"
#include "platform/vga/emulated_vga.h"

namespace qf::platform {

// What was done in the window since it was last asked.
struct WindowInput {
  enum class Kind { key, text, close };
  Kind kind = Kind::key;
  int keycode = 0, modifiers = 0;  // a key press: SDL's key code and modifiers
  std::string text;                // typed text, UTF-8
};

// The window module's window: hidden until shown; it draws itself again when uncovered.
class DesktopWindow {
 public:
  virtual ~DesktopWindow() = default;
  virtual void show(const Frame& frame) = 0;  // brings the window up when hidden
  virtual void hide() = 0;                    // what was typed meanwhile is dropped
  virtual void take_input(std::vector<WindowInput>& into) = 0;
  virtual void size(int& width, int& height) const = 0;
  virtual Frame shown_pixels() const = 0;
};

// The window module and its factory: a window, or null when the video system does not start.
inline constexpr const char* WINDOW_MODULE = "qf-picture-window.so";
inline constexpr const char* WINDOW_FACTORY = "qf_open_desktop_window";
QF_HOST_MODULE_FACTORY DesktopWindow* qf_open_desktop_window();

class PictureWindow {
 public:
  // A window on the desktop of this session, or nothing when there is no desktop ($DISPLAY and
  // $WAYLAND_DISPLAY unset: the window module is not even loaded), no window module, or the
  // video system does not start. It stays hidden until shown.
  static std::unique_ptr<PictureWindow> open_on_desktop(const ModuleFolders& modules = host_module_folders());

  void show(const Frame& frame);
  void hide();
  bool visible() const { return visible_; }
  // Keys typed in the window (Escape for a close): whether one is waiting, and the next one.
  bool key_waiting();
  bool poll_key(BiosKey& key);
  // The window's size in pixels, and the pixels it shows (for tests).
  void size(int& width, int& height) const { window_->size(width, height); }
  Frame shown_pixels() const { return window_->shown_pixels(); }

 private:
  explicit PictureWindow(std::unique_ptr<DesktopWindow> window) : window_(std::move(window)) {}
  void pump();
  std::unique_ptr<DesktopWindow> window_;
  std::deque<BiosKey> keys_;
  std::vector<WindowInput> input_;
  bool visible_ = false;
  bool alt_key_down_ = false;  // the text an Alt key press may also give is not typed
};

// Whether this session has a graphical desktop ($DISPLAY or $WAYLAND_DISPLAY set).
bool host_has_desktop();

// The BIOS key of an SDL key press, for the keys that do not come as text ({0, 0}: none).
BiosKey bios_key_for(int sdl_keycode, int sdl_modifiers);

}  // namespace qf::platform
