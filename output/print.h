#pragma once
// Printing of documents and tables on the configured printer port.
#include <cstdint>
#include <string_view>

namespace qf {

struct Program;

// Prints the document at `path` (a document path of the store) with the database title in its
// header: 0 printed, 1 the document or printer could not be opened, 2 no memory for the header,
// 3 abandoned.
int print_document(Program& p, std::string_view path, std::string_view database_title);

// Prints the table file at `path` in 80-column parts, headed by the first `title_lines` of the
// table viewer's title lines; each part starts at `body_offset`: 0 printed, -1 the table or the
// printer could not be opened, 3 abandoned.
int print_table(Program& p, std::string_view path, int title_lines, int width, std::int32_t body_offset);

}  // namespace qf
