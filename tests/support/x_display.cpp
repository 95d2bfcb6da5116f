/*
 * Looks up a viewable window by its title among the direct children of the root window, and copies
 * its pixels as RGB bytes. Both calls give nothing when no display was opened. The connection is
 * held as a void pointer, so the header needs no Xlib types; as_display turns it back.
 */
#include "tests/support/x_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace qf::test {

namespace {
Display* as_display(void* d) { return static_cast<Display*>(d); }

// X errors (a window gone between the lookup and the read) are answers, not the end of a test.
int ignore_errors(Display*, XErrorEvent*) { return 0; }
}  // namespace

XDisplay::XDisplay() {
  display_ = XOpenDisplay(nullptr);
  // Xlib's default handler ends the process on an error. The handler is set for the whole process,
  // not for this connection alone.
  if (display_) XSetErrorHandler(ignore_errors);
}

XDisplay::~XDisplay() {
  if (display_) XCloseDisplay(as_display(display_));
}

std::optional<unsigned long> XDisplay::find_window(const std::string& name) {
  if (!display_) return std::nullopt;
  Display* d = as_display(display_);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return std::nullopt;
  std::optional<unsigned long> found;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XWindowAttributes a{};
    // Unmapped windows are passed over, so a title match alone is not enough.
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    char* title = nullptr;
    if (XFetchName(d, children[i], &title) && title) {
      // The loop ends at the first match; the title is Xlib's memory and is freed whether it
      // matched or not.
      if (name == title) found = children[i];
      XFree(title);
    }
  }
  if (children) XFree(children);
  return found;
}

std::optional<WindowPixels> XDisplay::pixels(unsigned long window) {
  if (!display_) return std::nullopt;
  Display* d = as_display(display_);
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, window, &a) || a.map_state != IsViewable) return std::nullopt;
  XImage* image = XGetImage(d, window, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  if (!image) return std::nullopt;
  WindowPixels p{a.width, a.height, {}};
  p.rgb.reserve(static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height) * 3);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const unsigned long v = XGetPixel(image, x, y);
      // The shifts suit a visual with masks ff0000h, ff00h and ffh: a pixel of 123456h gives the
      // bytes 12h, 34h, 56h.
      p.rgb.push_back(static_cast<std::uint8_t>((v & image->red_mask) >> 16));
      p.rgb.push_back(static_cast<std::uint8_t>((v & image->green_mask) >> 8));
      p.rgb.push_back(static_cast<std::uint8_t>(v & image->blue_mask));
    }
  XDestroyImage(image);
  return p;
}

}  // namespace qf::test
