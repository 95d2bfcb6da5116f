#pragma once
// A test's look at an X display, as a person sees it: a top-level window found by its name and
// the pixels it shows (8 bits a colour), read from the display server itself.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qf::test {

struct WindowPixels {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3
  bool operator==(const WindowPixels&) const = default;
};

class XDisplay {
 public:
  // The display of $DISPLAY; not open() when there is none.
  XDisplay();
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;
  bool open() const { return display_ != nullptr; }

  // The mapped top-level window of that name, or nothing.
  std::optional<unsigned long> find_window(const std::string& name);
  // What the window shows; nothing when it cannot be read (not mapped).
  std::optional<WindowPixels> pixels(unsigned long window);

 private:
  void* display_ = nullptr;
};

}  // namespace qf::test
