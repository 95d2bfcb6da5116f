#include "documents/viewer.h"

namespace qf {

int open_document_view(Program&, std::string_view, std::string_view, int, const TermList*) { return 0; }

}  // namespace qf
