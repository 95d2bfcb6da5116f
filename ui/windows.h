#pragma once
// Pop-up windows that keep the screen beneath them, pull-down menus, list loops, the status
// line and the error-code dialog. Windows are slots of the ui state named by WindowId.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/help_topic.h"
#include "ui/keys.h"
#include "ui/palette.h"
#include "ui/ui_state.h"

namespace qf {

struct Screen;

inline constexpr int FRAME_NONE = 0;
inline constexpr int FRAME_SINGLE = 1;
inline constexpr int FRAME_DOUBLE = 2;

// Where a window lies and how it is drawn. For a menu, bottom and right are worked out from
// its names.
struct WindowSpec {
  WindowId id;
  int top = 0, left = 0, bottom = 0, right = 0;
  int frame_style = FRAME_SINGLE;
  int frame_attr = GREY_ON_BLACK;
  int fill_attr = GREY_ON_BLACK;
  int highlight_attr = GREY_ON_BLACK;
};

// The windows start-up makes before the display is chosen (help can be asked for from then on).
inline constexpr WindowSpec EARLY_WINDOWS[] = {
    {WindowId::help, 13, 5, 23, 71, FRAME_SINGLE, CYAN_ON_BLACK, GREY_ON_BLACK, WHITE_ON_BLUE},
    {WindowId::help_not_found, 19, 49, 23, 75, FRAME_SINGLE, CYAN_ON_BLACK, GREY_ON_BLACK, WHITE_ON_BLUE},
    {WindowId::error_code, 19, 25, 24, 75, FRAME_SINGLE, CYAN_ON_BLACK, GREY_ON_BLACK, WHITE_ON_BLUE},
};

// The pull-down menus start-up makes once the menu names are read, in this order.
inline constexpr WindowSpec FIXED_MENUS[] = {
    {WindowId::printer_menu, 3, 45, 0, 0, FRAME_SINGLE, WHITE_ON_BLUE, WHITE_ON_BLUE, BLUE_ON_GREY},
    {WindowId::printer_type_menu, 5, 47, 0, 0, FRAME_SINGLE, WHITE_ON_BLUE, WHITE_ON_BLUE, BLUE_ON_GREY},
    {WindowId::port_menu, 6, 47, 0, 0, FRAME_SINGLE, WHITE_ON_BLUE, WHITE_ON_BLUE, BLUE_ON_GREY},
    {WindowId::search_menu, 3, 0, 0, 0, FRAME_SINGLE, WHITE_ON_BLUE, WHITE_ON_BLUE, BLUE_ON_GREY},
    {WindowId::browse_menu, 3, 10, 0, 0, FRAME_SINGLE, WHITE_ON_BLUE, WHITE_ON_BLUE, BLUE_ON_GREY},
};

// The windows start-up makes after the menus.
inline constexpr WindowSpec FIXED_WINDOWS[] = {
    {WindowId::index_browser, 1, 21, 23, 61, FRAME_SINGLE, WHITE_ON_BLUE, WHITE_ON_BLUE, BLUE_ON_GREY},
    {WindowId::viewer, 0, 0, 24, 79, FRAME_NONE, BLUE_ON_GREY, WHITE_ON_BLUE, WHITE_ON_RED},
    {WindowId::copy_to_file, 7, 25, 11, 79, FRAME_SINGLE, CYAN_ON_BLACK, GREY_ON_BLACK, WHITE_ON_BLUE},
    {WindowId::change_exit_menu, 3, 55, 7, 79, FRAME_SINGLE, WHITE_ON_BLUE, WHITE_ON_BLUE, BLUE_ON_GREY},
    {WindowId::no_indexes, 8, 35, 11, 79, FRAME_SINGLE, CYAN_ON_BLACK, GREY_ON_BLACK, WHITE_ON_RED},
};

// Windows of a fixed place that their screens make each time they run.
inline constexpr WindowSpec ON_DEMAND_WINDOWS[] = {
    {WindowId::print_progress, 8, 10, 17, 69, FRAME_SINGLE, CYAN_ON_BLACK, GREY_ON_BLACK, WHITE_ON_RED},
    {WindowId::query, 1, 10, 13, 79, FRAME_SINGLE, WHITE_ON_BLUE, WHITE_ON_BLUE, BLUE_ON_GREY},
    {WindowId::selection_screen, 0, 0, 24, 79, FRAME_NONE, BLUE_ON_GREY, WHITE_ON_BLUE, BLUE_ON_GREY},
    {WindowId::disclaimer, 3, 9, 22, 72, FRAME_SINGLE, CYAN_ON_BLACK, GREY_ON_BLACK, WHITE_ON_BLUE},
};

// The spec of a window of a fixed place, from the tables above; an id without one does not compile.
consteval const WindowSpec& window_spec(WindowId id) {
  for (const WindowSpec& w : EARLY_WINDOWS) if (w.id == id) return w;
  for (const WindowSpec& w : FIXED_MENUS) if (w.id == id) return w;
  for (const WindowSpec& w : FIXED_WINDOWS) if (w.id == id) return w;
  for (const WindowSpec& w : ON_DEMAND_WINDOWS) if (w.id == id) return w;
  throw "window without a fixed place";
}

// Fills the window's slot and gives it a save buffer; draws nothing. Bad arguments are
// reported on the console and leave the slot as it was.
void make_window(Screen& s, const WindowSpec& spec);
// Sizes a window around the first `count` names (kept by reference: they must outlive the menu).
void make_vert_menu(Screen& s, const WindowSpec& spec, const std::vector<std::string>& names, int count);

int open_window(Screen& s, WindowId id);
void close_window(Screen& s, WindowId id);
// Writes the names of a menu into its open window, entry i on row top + 1 + i.
void draw_menu_names(Screen& s, WindowId menu);

// The next key of a list or menu in window `id` whose bar covers screen rows first..last, with
// the mouse as keys: a click on another row of the window moves the bar there (Up or Down, a
// row at a time, as the list moves) and then chooses it (Enter); a click on the bar is Enter;
// the wheel is Up and Down. With `bar_clicks`, a click on a hot spot (the main bar's entries)
// is its key. Any other click does nothing. Keypad digits move the bar while Num Lock is on
// unless `keypad` says they stay digits.
KeyCode read_list_key(Screen& s, WindowId id, int first, int last, bool bar_clicks,
                      KeypadDigits keypad = KeypadDigits::move_bar);
// The next key of a screen that scrolls (the viewer): the wheel is three lines Up or Down, a
// click does nothing.
KeyCode read_scroll_key(Screen& s);
// The places that clicks turn into keys from now on.
void set_hot_spots(Screen& s, std::vector<HotSpot> spots);

KeyCode run_menu(Screen& s, WindowId menu, int& row);
int highlight_menu_row(Screen& s, WindowId menu, int row);
// What run_list does with a key it has no use for, and with Up or Down past either end of the
// list: beeps and reads on, or hands the key back to its caller.
enum class UnusedKeys { beep, hand_back };
// `bar_clicks`: the list lies under the main bar, whose entries take clicks (read_list_key).
KeyCode run_list(Screen& s, WindowId id, int& row, int step, UnusedKeys unused,
                 KeypadDigits keypad = KeypadDigits::move_bar, bool bar_clicks = false);

void show_status_line(Screen& s, std::string& text, int attr);
void show_status_line(Screen& s, std::string_view text, int attr);
void show_status_hint(Screen& s, int mode);
void show_error_code_dialog(Screen& s, WindowId id, int code);

// Help topic that F1 shows in a menu, or -1.
std::optional<HelpTopic> menu_help_topic(WindowId menu);

}  // namespace qf
