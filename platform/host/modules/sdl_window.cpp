// The window module: the figure's window on the desktop, through SDL2's video.
#include <SDL2/SDL.h>

#include <vector>

#include "platform/host/picture_window.h"

namespace qf::platform {
namespace {

constexpr int BASE_WIDTH = 640, BASE_HEIGHT = 480;  // 4:3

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
    // The largest whole multiple of 640 x 480 the desktop has room for.
    int scale = 1;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
      while (BASE_WIDTH * (scale + 1) <= usable.w && BASE_HEIGHT * (scale + 1) <= usable.h) ++scale;
    window_ = SDL_CreateWindow("Quillfinder", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, BASE_WIDTH * scale,
                               BASE_HEIGHT * scale, SDL_WINDOW_HIDDEN);
    if (!window_) return false;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // whole pixels, as the monitor shows them
    // A 640 x 480 picture scaled by whole pixels needs no graphics driver: software drawing
    // works on every desktop, the remote and virtual ones included.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) return false;
    SDL_StartTextInput();
    return true;
  }

  void show(const Frame& frame) override {
    if (!texture_ || texture_width_ != frame.width || texture_height_ != frame.height) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, frame.width,
                                   frame.height);
      texture_width_ = frame.width;
      texture_height_ = frame.height;
    }
    if (!texture_) return;
    std::vector<std::uint8_t> rgb(frame.rgb.size());
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(frame.rgb[i] * 255 / 63);
    SDL_UpdateTexture(texture_, nullptr, rgb.data(), frame.width * 3);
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
      if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
        into.push_back({WindowInput::Kind::close, 0, 0, {}});
      } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) {
        if (shown_) present();
      } else if (e.type == SDL_KEYDOWN) {
        into.push_back({WindowInput::Kind::key, e.key.keysym.sym, static_cast<int>(e.key.keysym.mod), {}});
      } else if (e.type == SDL_TEXTINPUT) {
        into.push_back({WindowInput::Kind::text, 0, 0, e.text.text});
      }
    }
  }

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
    if (texture_) SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);  // the whole window: 4:3
    SDL_RenderPresent(renderer_);
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_width_ = 0, texture_height_ = 0;
  bool shown_ = false;
};

}  // namespace

QF_HOST_MODULE_FACTORY DesktopWindow* qf_open_desktop_window() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  auto* w = new SdlWindow;
  if (!w->open()) {
    delete w;
    return nullptr;
  }
  return w;
}

}  // namespace qf::platform
