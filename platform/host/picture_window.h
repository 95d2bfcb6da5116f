#pragma once
// A figure on a graphical desktop: a window of its own showing the display card's frame at
// 4:3, scaled by a whole number where the desktop has room. Keys typed in the window are the
// program's keys; closing the window is Escape. The text screen stays in the terminal.
#include <memory>

#include "platform/keyboard.h"
#include "platform/vga/emulated_vga.h"

namespace qf::platform {

class PictureWindow {
 public:
  // A window on the desktop of this session, or nothing when there is no desktop ($DISPLAY and
  // $WAYLAND_DISPLAY unset) or the video system does not start. It stays hidden until shown.
  static std::unique_ptr<PictureWindow> open_on_desktop();
  ~PictureWindow();
  PictureWindow(const PictureWindow&) = delete;
  PictureWindow& operator=(const PictureWindow&) = delete;

  void show(const Frame& frame);
  void hide();
  bool visible() const { return visible_; }
  // Keys typed in the window (Escape for a close): whether one is waiting, and the next one.
  bool key_waiting();
  bool poll_key(BiosKey& key);
  // The window's size in pixels, and the pixels it shows (for tests).
  void size(int& width, int& height) const;
  Frame shown_pixels() const;

 private:
  PictureWindow() = default;
  void pump();
  struct Sdl;
  std::unique_ptr<Sdl> sdl_;
  bool visible_ = false;
};

// The BIOS key of an SDL key press, for the keys that do not come as text ({0, 0}: none).
BiosKey bios_key_for(int sdl_keycode, int sdl_modifiers);

}  // namespace qf::platform
