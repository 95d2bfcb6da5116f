#pragma once
#include "ui/keys.h"

namespace qf {
struct Program;
// The Search entry of the main bar: menu 0 of the index kinds, then the search screen.
KeyCode run_search_menu(Program& p, int menu_number, int& row);
}  // namespace qf
