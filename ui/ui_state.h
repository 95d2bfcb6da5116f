#pragma once
// State of the text-mode user interface: the display kind and the window and menu tables.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/window_id.h"

namespace qf {

inline constexpr int MAX_WINDOWS = 51;
inline constexpr int MAX_MENUS = 51;

struct WindowRecord {
  bool open = false;
  int top = 0, left = 0, bottom = 0, right = 0;
  std::vector<std::uint8_t> save_buffer;  // (character, attribute) of every cell under the window
  bool created = false;
  int frame_style = 0;  // 0 none, 1 single, 2 double
  int frame_attr = 0;
  int fill_attr = 0;
  int highlight_attr = 0;
  int row_limit = 0;  // run_list highlights only this many rows when 1..rows
};

struct MenuRecord {
  int count = 0;
  const std::vector<std::string>* names = nullptr;  // the caller's names, not copied
};

// A place that a click turns into a key (the main bar's entries) while the screen shows the
// text there.
struct HotSpot {
  int row = 0, column = 0;
  std::string text;
  int key = 0;
};

// A click on a row of a list or menu that the bar is moving to, a row at a time: where it was
// clicked, and the rows the bar covered at the last step.
struct ListClick {
  WindowId list{};
  int row = -1;
  int first = -1, last = -1;
  int steps = 0;
};

// The kind of display the program draws for: on a monochrome one the colour attributes are
// mapped to the few it shows.
enum class DisplayKind { colour, monochrome };

struct UiState {
  DisplayKind display_kind = DisplayKind::colour;
  std::array<WindowRecord, MAX_WINDOWS> windows{};
  std::array<MenuRecord, MAX_MENUS> menus{};
  // Days of ticks added once the clock has reported midnight, so that a wait across midnight
  // ends when it should.
  std::uint32_t tick_day_offset = 0;
  std::vector<HotSpot> hot_spots;
  ListClick list_click;
  int wheel_repeat = 0;  // wheel steps still to give as keys

  // The slot of a window id; ids come from WindowId, so they are always in the table.
  WindowRecord& window(WindowId id) { return windows[static_cast<std::size_t>(id)]; }
  const WindowRecord& window(WindowId id) const { return windows[static_cast<std::size_t>(id)]; }
};

}  // namespace qf
