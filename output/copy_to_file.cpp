#include "output/copy_to_file.h"

namespace qf {

void copy_to_file(Program&, std::string_view) {}

}  // namespace qf
