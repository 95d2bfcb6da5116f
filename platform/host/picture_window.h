#pragma once
// A figure on a graphical desktop while the program runs in a terminal: a window of its own
// showing the display card's frame at 4:3, scaled by a whole number where the desktop has
// room. Keys typed in the window are the program's keys; closing the window is Escape. The
// text screen stays in the terminal.
#include <deque>
#include <memory>
#include <vector>

#include "platform/host/desktop_window.h"
#include "platform/host/host_modules.h"
#include "platform/host/window_keys.h"
#include "platform/keyboard.h"
#include "platform/vga/emulated_vga.h"

namespace qf::platform {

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
  WindowKeyDecoder decoder_;
  bool visible_ = false;
};

}  // namespace qf::platform
