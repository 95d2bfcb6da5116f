#pragma once
// Copies the open document or table, headed by a short banner, to a file the user names.
#include <string_view>

#include "documents/document_store.h"
#include "output/document_origin.h"

namespace qf {

struct Screen;

// Asks for the target's name and copies the document at `path` (a document path of the store)
// there, headed by its database and, for a table, the document it was opened from. The name is a DOS path
// ("C:\NOTES\PSALM.TXT") or a host path beginning with "/" or "~". An existing file is replaced
// only by a whole copy. A target that cannot be opened or written is reported on the prompt's
// row and the name can be edited again; a document that cannot be read whole is reported with
// the cannot-open-file dialog and ends the prompt (the caller redraws); Escape leaves without
// a copy.
void copy_to_file(Screen& s, DocumentStore& store, std::string_view path, const DocumentOrigin& origin,
                  PathPlace place = PathPlace::document);

}  // namespace qf
