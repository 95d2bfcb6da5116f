#pragma once
#include "ui/keys.h"

namespace qf {
struct Program;
// Builds the level-1 list of the chosen database's contents.
void prepare_contents(Program& p, int database_choice);
// The Contents entry of the main bar.
KeyCode show_contents(Program& p, int database_choice);
}  // namespace qf
