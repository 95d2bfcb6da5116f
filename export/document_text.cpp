#include "export/document_text.h"

#include <algorithm>
#include <string>

#include "documents/text_rows.h"
#include "documents/text_window.h"

namespace qf {

namespace {
// As the viewer holds a document: blocks enough for long lines, slid on well before the end.
constexpr int SHOW_SLOTS = 11;
constexpr int SLIDE_MARGIN = 2500;
}  // namespace

void for_each_body_line(DocumentFile& f, std::int32_t body_position, const std::function<void(std::string_view)>& line) {
  TextWindow window(SHOW_SLOTS, f.length(), [&f](long block, int count, char* out) -> long {
    return f.read_span(std::int64_t{block} * BLOCK_SIZE, out, static_cast<long>(count) * BLOCK_SIZE);
  });
  const int body = std::max<std::int32_t>(0, body_position);
  TextRows rows(window, 1, body, SLIDE_MARGIN, BLOCK_SIZE + SLIDE_MARGIN);
  window.load(1);
  rows.layout(body);
  // Empty lines are held back until a line follows them, so the closing one is never handed out.
  int held_empty = 0;
  while (rows.top() != TextRows::NONE) {
    const int at = rows.top();
    const std::string_view text(window.line(at), static_cast<std::size_t>(window.line_length(at)));
    if (text.empty()) {
      ++held_empty;
    } else {
      for (; held_empty > 0; --held_empty) line({});
      line(text);
    }
    rows.scroll_up();
    rows.keep_window();
  }
  for (; held_empty > 1; --held_empty) line({});
}

}  // namespace qf
