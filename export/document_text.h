#pragma once
// A document's text as the viewer's rows show it from the first line of its body to its end,
// a line at a time, for the commands that hand the text on (qf show, qf export).
#include <cstdint>
#include <functional>
#include <string_view>

#include "documents/document_store.h"

namespace qf {

// Calls `line` with each line of the body (code page 437, without its line end); lines are
// never cut. The empty line the viewer closes every text with is not handed out.
void for_each_body_line(DocumentFile& f, std::int32_t body_position, const std::function<void(std::string_view)>& line);

}  // namespace qf
