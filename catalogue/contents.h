#pragma once
#include "ui/keys.h"

namespace qf {
struct Program;
// Builds the level-1 list of the chosen database's contents.
void prepare_contents(Program& p, int database_choice);
// The Contents entry of the main bar: Escape, Left, Right or a menu bar accelerator.
KeyCode show_contents(Program& p, int database_choice);
// Forgets where the user was on every level (another database was chosen).
void reset_contents_positions(Program& p);
}  // namespace qf
