#pragma once
// Numbered pop-up windows that keep the screen beneath them, pull-down menus, list loops, the
// status line and the error-code dialog.
#include <string>
#include <string_view>
#include <vector>

#include "ui/keys.h"

namespace qf {

struct Program;

// Fills window slot `number` and gives it a save buffer; draws nothing. Bad arguments are
// reported on the console and leave the slot as it was.
void MAKE_WINDOW(Program& p, int number, int top, int left, int bottom, int right, int frame_style,
                 int frame_attr, int fill_attr, int highlight_attr);
// Sizes a window around the names (kept by reference: they must outlive the menu).
void MAKE_VERT_MENU(Program& p, int number, const std::vector<std::string>& names, int count, int top, int left,
                    int frame_style, int frame_attr, int fill_attr, int highlight_attr);

int open_window(Program& p, int number);
void close_window(Program& p, int number);
// Writes the names of a menu into its open window, entry i on row top + 1 + i.
void draw_menu_names(Program& p, int number);

KeyCode run_menu(Program& p, int number, int& row);
int highlight_menu_row(Program& p, int number, int row);
// `keypad_as_cursor`: keypad digits read while Num Lock is on move the bar.
KeyCode run_list(Program& p, int number, int& row, int step, int pass_through, bool keypad_as_cursor = true);

void show_status_line(Program& p, std::string& text, int attr);
void show_status_line(Program& p, std::string_view text, int attr);
void show_status_hint(Program& p, int mode);
void show_error_code_dialog(Program& p, int window_number, int code);

// Help topic that F1 shows in a menu, or -1.
int menu_help_topic(int menu_number);

}  // namespace qf
