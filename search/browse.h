#pragma once
#include "ui/keys.h"

namespace qf {
struct Program;
// The Browse entry of the main bar: menu 1 of the index kinds, then the index browser.
KeyCode run_browse_menu(Program& p, int menu_number, int& row);
}  // namespace qf
