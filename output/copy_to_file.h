#pragma once
// Copies the open document or table, headed by a short banner, to a file the user names.
#include <string_view>

namespace qf {

struct Program;

// Asks for the target's name and copies the document at `path` (a document path of the store)
// there. The name is a DOS path ("C:\NOTES\PSALM.TXT") or a host path beginning with "/" or "~".
// An existing file is replaced. A target that cannot be opened or written is reported on the
// prompt's row and the name can be edited again; Escape leaves without a copy.
void copy_to_file(Program& p, std::string_view path);

}  // namespace qf
