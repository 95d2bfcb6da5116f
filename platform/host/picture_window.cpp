/*
 * Turns input from a desktop window into BIOS keys and queues them for the program. Both key
 * queries pump first: the window's input is drained into a reused buffer, translated event by
 * event and appended to a queue that poll_key takes from the front. Input drained while the window
 * is hidden is discarded, and showing or hiding it empties the queue.
 */
#include "platform/host/picture_window.h"

// Only the key codes: the window module is the one that links SDL.
#include <SDL2/SDL_keycode.h>

#include <cstdlib>
#include <utility>

#include "platform/key_names.h"

namespace qf::platform {

namespace {

BiosKey shifted(bool shift, BiosKey plain, BiosKey with_shift) { return shift ? with_shift : plain; }

}  // namespace

bool host_has_desktop() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable set to an empty string counts as unset.
  return (x && *x) || (wayland && *wayland);
}

BiosKey bios_key_for(int sym, int mod) {
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  // SDL numbers F1 to F10 consecutively, as do both runs of scan codes in the key table, so the
  // offset carries over: Shift-F3 is 84 + 2 = 86.
  if (sym >= SDLK_F1 && sym <= SDLK_F10) {
    const BiosKey first = shift ? named_key("Shift-F1") : named_key("F1");
    return {0, static_cast<std::uint8_t>(first.scan + (sym - SDLK_F1))};
  }
  if (alt && sym >= 'a' && sym <= 'z') {
    // The table spells letters in capitals, so x becomes Alt-X, scan code 45.
    const std::string name = std::string("Alt-") + static_cast<char>(sym - 'a' + 'A');
    return key_by_name(name).value_or(BiosKey{});
  }
  switch (sym) {
    case SDLK_ESCAPE: return named_key("Esc");
    case SDLK_RETURN: case SDLK_KP_ENTER: return named_key("Enter");
    case SDLK_BACKSPACE: return named_key("Backspace");
    case SDLK_TAB: return shifted(shift, named_key("Tab"), named_key("Shift-Tab"));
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
    // Printable keys end here because they arrive as text; pump skips the zero pair, so they are
    // not queued twice.
    default: return {};
  }
}

std::unique_ptr<PictureWindow> PictureWindow::open_on_desktop(const ModuleFolders& modules) {
  if (!host_has_desktop()) return nullptr;
  std::unique_ptr<DesktopWindow> window = open_host_module<DesktopWindow>(modules, WINDOW_MODULE, WINDOW_FACTORY);
  if (!window) return nullptr;
  return std::unique_ptr<PictureWindow>(new PictureWindow(std::move(window)));
}

void PictureWindow::show(const Frame& frame) {
  window_->show(frame);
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
    switch (in.kind) {
      case WindowInput::Kind::close: keys_.push_back(named_key("Esc")); break;
      case WindowInput::Kind::key: {
        const BiosKey k = bios_key_for(in.keycode, in.modifiers);
        if (k.ch != 0 || k.scan != 0) keys_.push_back(k);
        alt_key_down_ = (in.modifiers & KMOD_ALT) != 0;
        break;
      }
      case WindowInput::Kind::text:
        // Alt-X has already queued its scan code, so an x arriving as text is dropped; the
        // exchange clears the flag, so one press suppresses at most one text event.
        if (std::exchange(alt_key_down_, false)) break;
        for (const char c : in.text) {
          const auto ch = static_cast<unsigned char>(c);
          // Bytes of a multi-byte UTF-8 character are all 128 or above, so an accented letter
          // queues nothing.
          if (ch >= 32 && ch < 127) keys_.push_back({ch, 0});
        }
        break;
    }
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
