#include "output/print.h"

namespace qf {

int print_document(Program&, std::string_view, std::string_view) { return 0; }

int print_table(Program&, std::string_view, int, int, std::int32_t) { return 0; }

}  // namespace qf
