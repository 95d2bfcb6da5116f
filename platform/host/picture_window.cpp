/*
 * Runs a window for figures beside a terminal session. Input is pulled: asking for a key first
 * drains the desktop window's events into a queue of decoded keys, which are then handed out one
 * at a time. What arrives while the window is hidden is thrown away, and hiding it also drops keys
 * not yet taken.
 */
#include "platform/host/picture_window.h"

#include <cstdlib>
#include <utility>

#include "platform/key_names.h"

namespace qf::platform {

bool host_has_desktop() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

std::unique_ptr<PictureWindow> PictureWindow::open_on_desktop(const ModuleFolders& modules) {
  if (!host_has_desktop()) return nullptr;
  std::unique_ptr<DesktopWindow> window = open_host_module<DesktopWindow>(modules, WINDOW_MODULE, WINDOW_FACTORY);
  if (!window) return nullptr;
  return std::unique_ptr<PictureWindow>(new PictureWindow(std::move(window)));
}

void PictureWindow::show(const Frame& frame) {
  window_->show(frame, MONITOR_WIDTH, MONITOR_HEIGHT);
  if (!visible_) {
    visible_ = true;
    // Keys typed before the window came up were typed at the terminal.
    input_.clear();
    window_->take_input(input_);
    input_.clear();
    keys_.clear();
  }
}

void PictureWindow::hide() {
  // Before the first show(), or on a second call, there is nothing to hide and the window is left
  // alone.
  if (!visible_) return;
  window_->hide();
  visible_ = false;
  keys_.clear();
}

void PictureWindow::pump() {
  input_.clear();
  window_->take_input(input_);
  if (!visible_) return;
  for (const WindowInput& in : input_) {
    if (in.kind == WindowInput::Kind::close) {
      keys_.push_back(named_key("Esc"));
      continue;
    }
    if (in.kind == WindowInput::Kind::key && is_full_screen_key(in.keycode, in.modifiers)) {
      window_->toggle_full_screen();
      continue;
    }
    // The loop takes however many keys the decoder makes of one event, none included.
    for (const BiosKey k : decoder_.take(in)) keys_.push_back(k);
  }
}

bool PictureWindow::key_waiting() {
  pump();
  return !keys_.empty();
}

bool PictureWindow::poll_key(BiosKey& key) {
  if (!key_waiting()) return false;
  key = keys_.front();
  keys_.pop_front();
  return true;
}

}  // namespace qf::platform
