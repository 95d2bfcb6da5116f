#pragma once
// The parts of the run that the screens of each subsystem take, cut from the whole program: the
// one place where one subsystem's screens are wired to the screens of another.
#include "search/index_kind_menu.h"
#include "search/search_types.h"
#include "shell/program.h"

namespace qf {

// The titles of the documents last found, from which the viewer opens them with their terms.
void show_found_titles(Program& p, int term_count, const TermList* terms);
// The search screens' and the index browser's parts; they show what they find as
// show_found_titles does.
SearchParts search_parts(Program& p);

}  // namespace qf
