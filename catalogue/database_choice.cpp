#include "catalogue/database_choice.h"

namespace qf {
KeyCode choose_database(Program&, int) { return 0; }
void close_catalogue(Program&) {}
const char* current_database_title(Program&) { return ""; }
}  // namespace qf
