// The window module: a window of the desktop through SDL2's video.
#include <SDL2/SDL.h>

#include <array>
#include <vector>

#include "platform/host/desktop_window.h"

namespace qf::platform {
namespace {

WindowInput input(WindowInput::Kind kind, int keycode = 0, int modifiers = 0, int x = 0, int y = 0, int turn = 0,
                  const char* text = "") {
  WindowInput in;
  in.kind = kind;
  in.keycode = keycode;
  in.modifiers = modifiers;
  in.x = x;
  in.y = y;
  in.turn = turn;
  in.text = text;
  return in;
}

class SdlWindow : public DesktopWindow {
 public:
  SdlWindow() = default;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;
  ~SdlWindow() override {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    // The video system stays up until the program ends: shutting it down unloads the
    // desktop's libraries while they still hold memory of their own.
  }

  bool open() {
    SDL_Rect usable{};
    const int scale = SDL_GetDisplayUsableBounds(0, &usable) == 0 ? opening_scale(usable.w, usable.h) : 1;
    window_ = SDL_CreateWindow("Quillfinder", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, MONITOR_WIDTH * scale,
                               MONITOR_HEIGHT * scale, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!window_) return false;
    SDL_SetWindowMinimumSize(window_, MONITOR_WIDTH, MONITOR_HEIGHT);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // whole pixels, as the monitor shows them
    // A picture scaled by whole pixels needs no graphics driver: software drawing works on
    // every desktop, the remote and virtual ones included.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) return false;
    SDL_StartTextInput();
    return true;
  }

  void show(const Frame& frame, int area_width, int area_height) override {
    if (!texture_ || texture_width_ != frame.width || texture_height_ != frame.height) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, frame.width,
                                   frame.height);
      texture_width_ = frame.width;
      texture_height_ = frame.height;
    }
    if (!texture_) return;
    // The DAC's 6-bit values as 8-bit ones (63 is 255).
    static constexpr auto EIGHT_BITS = [] {
      std::array<std::uint8_t, 64> t{};
      for (std::size_t v = 0; v < t.size(); ++v) t[v] = static_cast<std::uint8_t>(v * 255 / 63);
      return t;
    }();
    rgb_.resize(frame.rgb.size());
    for (std::size_t i = 0; i < rgb_.size(); ++i) rgb_[i] = EIGHT_BITS[frame.rgb[i] & 63];
    SDL_UpdateTexture(texture_, nullptr, rgb_.data(), frame.width * 3);
    area_width_ = area_width;
    area_height_ = area_height;
    if (!shown_) {
      SDL_ShowWindow(window_);
      SDL_RaiseWindow(window_);
      shown_ = true;
    }
    present();
  }

  void hide() override {
    SDL_HideWindow(window_);
    shown_ = false;
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }

  void take_input(std::vector<WindowInput>& into) override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT: into.push_back(input(WindowInput::Kind::close)); break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) into.push_back(input(WindowInput::Kind::close));
          else if (shown_ && (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
            present();
          break;
        case SDL_KEYDOWN:
          into.push_back(input(WindowInput::Kind::key, e.key.keysym.sym, e.key.keysym.mod));
          break;
        case SDL_TEXTINPUT: into.push_back(input(WindowInput::Kind::text, 0, 0, 0, 0, 0, e.text.text)); break;
        case SDL_MOUSEBUTTONDOWN:
          if (e.button.button == SDL_BUTTON_LEFT)
            into.push_back(input(WindowInput::Kind::click, 0, 0, e.button.x, e.button.y));
          break;
        case SDL_MOUSEWHEEL: {
          int x = 0, y = 0;
          SDL_GetMouseState(&x, &y);
          const int turn = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
          if (turn != 0) into.push_back(input(WindowInput::Kind::wheel, 0, 0, x, y, turn > 0 ? 1 : -1));
          break;
        }
        case SDL_DROPFILE:
          if (e.drop.file) {
            into.push_back(input(WindowInput::Kind::drop, 0, 0, 0, 0, 0, e.drop.file));
            SDL_free(e.drop.file);
          }
          break;
        default: break;
      }
    }
  }

  void wait_input(int milliseconds) override { SDL_WaitEventTimeout(nullptr, milliseconds); }

  void toggle_full_screen() override {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (shown_) present();
  }

  bool numlock_on() const override { return (SDL_GetModState() & KMOD_NUM) != 0; }

  void size(int& width, int& height) const override { SDL_GetWindowSize(window_, &width, &height); }

  Frame shown_pixels() const override {
    Frame f;
    SDL_GetRendererOutputSize(renderer_, &f.width, &f.height);
    f.rgb.resize(static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height) * 3);
    SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, f.rgb.data(), f.width * 3);
    return f;
  }

 private:
  void present() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (texture_) {
      int w = 0, h = 0;
      SDL_GetRendererOutputSize(renderer_, &w, &h);
      const PictureArea a = picture_area(w, h, area_width_, area_height_);
      const SDL_Rect to{a.x, a.y, a.width, a.height};
      SDL_RenderCopy(renderer_, texture_, nullptr, &to);
    }
    SDL_RenderPresent(renderer_);
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_width_ = 0, texture_height_ = 0;
  int area_width_ = MONITOR_WIDTH, area_height_ = MONITOR_HEIGHT;
  std::vector<std::uint8_t> rgb_;
  bool shown_ = false;
};

}  // namespace

QF_HOST_MODULE_FACTORY DesktopWindow* qf_open_desktop_window() {
  // Ctrl-C and the other signals stay the program's (or the terminal's).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  auto* w = new SdlWindow;
  if (!w->open()) {
    delete w;
    return nullptr;
  }
  return w;
}

}  // namespace qf::platform
