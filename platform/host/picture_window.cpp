#include "platform/host/picture_window.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <deque>
#include <utility>
#include <vector>

#include "platform/key_names.h"

namespace qf::platform {

struct PictureWindow::Sdl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int texture_width = 0, texture_height = 0;
  std::deque<BiosKey> keys;
  bool alt_key_down = false;  // the text an Alt key press may also give is not typed
  ~Sdl() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    // The video system stays up until the program ends: shutting it down unloads the
    // desktop's libraries while they still hold memory of their own.
  }
  void present() {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (texture) SDL_RenderCopy(renderer, texture, nullptr, nullptr);  // the whole window: 4:3
    SDL_RenderPresent(renderer);
  }
};

namespace {

constexpr int BASE_WIDTH = 640, BASE_HEIGHT = 480;  // 4:3

BiosKey shifted(bool shift, BiosKey plain, BiosKey with_shift) { return shift ? with_shift : plain; }

}  // namespace

BiosKey bios_key_for(int sym, int mod) {
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  if (sym >= SDLK_F1 && sym <= SDLK_F10) {
    const BiosKey first = shift ? named_key("Shift-F1") : named_key("F1");
    return {0, static_cast<std::uint8_t>(first.scan + (sym - SDLK_F1))};
  }
  if (alt && sym >= 'a' && sym <= 'z') {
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
    default: return {};
  }
}

std::unique_ptr<PictureWindow> PictureWindow::open_on_desktop() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!(x && *x) && !(wayland && *wayland)) return nullptr;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  std::unique_ptr<PictureWindow> w(new PictureWindow);
  w->sdl_ = std::make_unique<Sdl>();
  // The largest whole multiple of 640 x 480 the desktop has room for.
  int scale = 1;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
    while (BASE_WIDTH * (scale + 1) <= usable.w && BASE_HEIGHT * (scale + 1) <= usable.h) ++scale;
  w->sdl_->window = SDL_CreateWindow("Quillfinder", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     BASE_WIDTH * scale, BASE_HEIGHT * scale, SDL_WINDOW_HIDDEN);
  if (!w->sdl_->window) return nullptr;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // whole pixels, as the monitor shows them
  // A 640 x 480 picture scaled by whole pixels needs no graphics driver: software drawing
  // works on every desktop, the remote and virtual ones included.
  w->sdl_->renderer = SDL_CreateRenderer(w->sdl_->window, -1, SDL_RENDERER_SOFTWARE);
  if (!w->sdl_->renderer) w->sdl_->renderer = SDL_CreateRenderer(w->sdl_->window, -1, 0);
  if (!w->sdl_->renderer) return nullptr;
  SDL_StartTextInput();
  return w;
}

PictureWindow::~PictureWindow() = default;

void PictureWindow::show(const Frame& frame) {
  Sdl& s = *sdl_;
  if (!s.texture || s.texture_width != frame.width || s.texture_height != frame.height) {
    if (s.texture) SDL_DestroyTexture(s.texture);
    s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, frame.width,
                                  frame.height);
    s.texture_width = frame.width;
    s.texture_height = frame.height;
  }
  if (!s.texture) return;
  std::vector<std::uint8_t> rgb(frame.rgb.size());
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(frame.rgb[i] * 255 / 63);
  SDL_UpdateTexture(s.texture, nullptr, rgb.data(), frame.width * 3);
  if (!visible_) {
    SDL_ShowWindow(s.window);
    SDL_RaiseWindow(s.window);
    visible_ = true;
    // Keys typed before the window came up were typed at the terminal.
    s.keys.clear();
  }
  s.present();
}

void PictureWindow::hide() {
  if (!visible_) return;
  SDL_HideWindow(sdl_->window);
  visible_ = false;
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  sdl_->keys.clear();
}

void PictureWindow::pump() {
  Sdl& s = *sdl_;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (!visible_) continue;
    if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
      s.keys.push_back(named_key("Esc"));
    } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) {
      s.present();
    } else if (e.type == SDL_KEYDOWN) {
      const BiosKey k = bios_key_for(e.key.keysym.sym, static_cast<int>(e.key.keysym.mod));
      if (k.ch != 0 || k.scan != 0) s.keys.push_back(k);
      s.alt_key_down = (e.key.keysym.mod & KMOD_ALT) != 0;
    } else if (e.type == SDL_TEXTINPUT) {
      if (std::exchange(s.alt_key_down, false)) continue;
      for (const char* c = e.text.text; *c; ++c) {
        const auto ch = static_cast<unsigned char>(*c);
        if (ch >= 32 && ch < 127) s.keys.push_back({ch, 0});
      }
    }
  }
}

bool PictureWindow::key_waiting() {
  pump();
  return !sdl_->keys.empty();
}

bool PictureWindow::poll_key(BiosKey& key) {
  if (!key_waiting()) return false;
  key = sdl_->keys.front();
  sdl_->keys.pop_front();
  return true;
}

void PictureWindow::size(int& width, int& height) const { SDL_GetWindowSize(sdl_->window, &width, &height); }

Frame PictureWindow::shown_pixels() const {
  Frame f;
  SDL_GetRendererOutputSize(sdl_->renderer, &f.width, &f.height);
  f.rgb.resize(static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height) * 3);
  SDL_RenderReadPixels(sdl_->renderer, nullptr, SDL_PIXELFORMAT_RGB24, f.rgb.data(), f.width * 3);
  return f;
}

}  // namespace qf::platform
