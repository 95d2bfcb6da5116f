// The window module: a window of the desktop through SDL2's video.
#include <SDL2/SDL.h>

#include <algorithm>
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

// The DAC's 6-bit values as 8-bit ones (63 is 255).
constexpr std::array<std::uint8_t, 64> EIGHT_BITS = [] {
  std::array<std::uint8_t, 64> t{};
  for (std::size_t v = 0; v < t.size(); ++v) t[v] = static_cast<std::uint8_t>(v * 255 / 63);
  return t;
}();

// The window draws into its own surface: each picture row is scaled by whole pixels (nearest
// neighbour) straight into the window's rows, and only the rows whose picture rows changed are
// drawn and handed to the desktop, so that a key that changes a line costs that line.
class SdlWindow : public DesktopWindow {
 public:
  SdlWindow() = default;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;
  ~SdlWindow() override {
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
    SDL_StartTextInput();
    return true;
  }

  void show(const Frame& frame, int area_width, int area_height) override {
    if (frame.width <= 0 || frame.height <= 0 || frame.rgb.size() != static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) * 3)
      return;
    if (!shown_) {
      SDL_ShowWindow(window_);
      SDL_RaiseWindow(window_);
      shown_ = true;
      whole_ = true;
    }
    if (area_width != area_width_ || area_height != area_height_ || frame.width != frame_.width || frame.height != frame_.height)
      whole_ = true;
    area_width_ = area_width;
    area_height_ = area_height;
    draw(frame);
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
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            into.push_back(input(WindowInput::Kind::close));
          } else if (shown_ && (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
            whole_ = true;
            draw(frame_);
          }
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
    whole_ = true;
    if (shown_) draw(frame_);
  }

  bool numlock_on() const override { return (SDL_GetModState() & KMOD_NUM) != 0; }

  void size(int& width, int& height) const override { SDL_GetWindowSize(window_, &width, &height); }

  Frame shown_pixels() const override {
    Frame f;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return f;
    f.width = surface->w;
    f.height = surface->h;
    f.rgb.resize(static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height) * 3);
    SDL_ConvertPixels(f.width, f.height, surface->format->format, surface->pixels, surface->pitch, SDL_PIXELFORMAT_RGB24,
                      f.rgb.data(), f.width * 3);
    return f;
  }

 private:
  // Draws the frame's rows that differ from the ones drawn last (all of them, and the black
  // around the picture, when `whole_`), and hands the rows drawn to the desktop.
  void draw(const Frame& frame) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || surface->format->BytesPerPixel != 4 || frame.width <= 0) return;
    if (surface->w != surface_width_ || surface->h != surface_height_) whole_ = true;
    surface_width_ = surface->w;
    surface_height_ = surface->h;
    const PictureArea a = picture_area(surface->w, surface->h, area_width_, area_height_);
    // Each window column's picture column, for the columns inside the window.
    const int x0 = std::max(0, a.x), x1 = std::min(surface->w, a.x + a.width);
    if (whole_ || columns_.size() != static_cast<std::size_t>(std::max(0, x1 - x0))) {
      columns_.clear();
      for (int x = x0; x < x1; ++x) columns_.push_back((x - a.x) * frame.width / a.width);
    }
    const SDL_PixelFormat* pf = surface->format;
    auto pixel = [pf](const std::uint8_t* rgb) {
      return (std::uint32_t{EIGHT_BITS[rgb[0] & 63]} << pf->Rshift) | (std::uint32_t{EIGHT_BITS[rgb[1] & 63]} << pf->Gshift) |
             (std::uint32_t{EIGHT_BITS[rgb[2] & 63]} << pf->Bshift) | pf->Amask;
    };
    SDL_LockSurface(surface);
    auto* base = static_cast<std::uint8_t*>(surface->pixels);
    std::vector<SDL_Rect> changed;
    if (whole_) {
      for (int y = 0; y < surface->h; ++y) std::fill_n(reinterpret_cast<std::uint32_t*>(base + y * surface->pitch), surface->w, pf->Amask);
      changed.push_back({0, 0, surface->w, surface->h});
    }
    const std::size_t row_bytes = static_cast<std::size_t>(frame.width) * 3;
    const bool compare = !whole_ && frame_.rgb.size() == frame.rgb.size();
    std::vector<std::uint32_t> line(columns_.size());
    for (int fy = 0; fy < frame.height; ++fy) {
      const std::uint8_t* src = &frame.rgb[static_cast<std::size_t>(fy) * row_bytes];
      if (compare && std::equal(src, src + row_bytes, &frame_.rgb[static_cast<std::size_t>(fy) * row_bytes])) continue;
      // The window rows of this picture row: those whose picture row it is.
      const int from = a.y + (fy * a.height + frame.height - 1) / frame.height;
      const int to = a.y + ((fy + 1) * a.height + frame.height - 1) / frame.height;
      const int y0 = std::max(0, from), y1 = std::min(surface->h, to);
      if (y0 >= y1) continue;
      for (std::size_t i = 0; i < columns_.size(); ++i) line[i] = pixel(src + static_cast<std::size_t>(columns_[i]) * 3);
      for (int y = y0; y < y1; ++y)
        std::copy(line.begin(), line.end(), reinterpret_cast<std::uint32_t*>(base + y * surface->pitch) + x0);
      if (!whole_) {
        if (!changed.empty() && changed.back().y + changed.back().h == y0) changed.back().h += y1 - y0;
        else changed.push_back({x0, y0, x1 - x0, y1 - y0});
      }
    }
    SDL_UnlockSurface(surface);
    if (!changed.empty()) SDL_UpdateWindowSurfaceRects(window_, changed.data(), static_cast<int>(changed.size()));
    if (&frame != &frame_) frame_ = frame;
    whole_ = false;
  }

  SDL_Window* window_ = nullptr;
  Frame frame_;  // the frame drawn last
  int area_width_ = MONITOR_WIDTH, area_height_ = MONITOR_HEIGHT;
  int surface_width_ = 0, surface_height_ = 0;
  std::vector<int> columns_;
  bool shown_ = false;
  bool whole_ = true;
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
