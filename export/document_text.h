#pragma once
// A document's text as the viewer's rows show it from the first line of its body to its end,
// a line at a time, for the commands that hand the text on (qf show, qf export).
#include <cstdint>
#include <functional>
#include <string_view>

#include "documents/document_store.h"

namespace qf {

// Calls `piece` with the body's text in order (code page 437, normalised as the viewer reads
// it): each line, without its line end, in one or more pieces of at most a block run each,
// `line_ends` set on its last one. A line is never cut or shortened, however long it runs
// without a line end, and memory stays bounded by the pieces. The empty line the viewer closes
// every text with is not handed out. False when a read failed or ended early (f.fault() says
// why): the text stops there, before the piece that could not be read.
bool for_each_body_piece(DocumentFile& f, std::int32_t body_position,
                         const std::function<void(std::string_view text, bool line_ends)>& piece);

// The same lines whole, for what holds them anyway (a table is cut into cells).
bool for_each_body_line(DocumentFile& f, std::int32_t body_position, const std::function<void(std::string_view)>& line);

}  // namespace qf
