// qf search --context over a hostile document: the input's first line is a query's words (a
// phrase, a pattern, or with a first byte '[' words marked one by one), the rest the text of
// the document. Every hit must lie inside its line, in order, none over another, and the
// lines printed hold no control byte but their line end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/memory_dos.h"
#include "shell/search_context.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = input.find('\n');
  std::string_view words = input.substr(0, line_end == std::string_view::npos ? input.size() : line_end);
  const std::string_view text = line_end == std::string_view::npos ? std::string_view() : input.substr(line_end + 1);
  qf::TermList terms;
  terms.has_groups = true;
  terms.groups.count = 1;
  qf::HighlightGroup& group = terms.groups.groups[0];
  if (words.starts_with("[")) {
    group.bracket = 1;
    words.remove_prefix(1);
  }
  while (!words.empty() && group.term_count < qf::MAX_LINE_WORDS) {
    const std::size_t blank = words.find(' ');
    const std::string_view word = words.substr(0, blank);
    if (!word.empty()) group.terms[static_cast<std::size_t>(group.term_count++)] = std::string(word.substr(0, 30));
    words.remove_prefix(blank == std::string_view::npos ? words.size() : blank + 1);
  }
  terms.count = group.term_count;
  qf::fuzz::MemoryDos dos;
  dos.put("QF\\FUZZ\\FUZZ0001.txt", "Title: fuzz\n\n" + std::string(text));
  qf::DocumentStore store(dos, 'D', false);
  const qf::Highlighter highlighter(terms.count, &terms);
  long lines = 0;
  qf::for_each_context_line(store, "FUZZ0001.txt", highlighter, [&](const qf::ContextLine& l) {
    int end = 0;
    for (const qf::WordMatch& h : l.hits) {
      if (h.length <= 0 || h.position < end || h.position + h.length > static_cast<int>(l.text.size())) __builtin_trap();
      end = h.position + h.length;
    }
    if (l.number <= lines) __builtin_trap();
    lines = l.number;
    const std::string shown = qf::context_line_text(l, false);
    for (std::size_t i = 0; i + 1 < shown.size(); ++i)
      if (static_cast<unsigned char>(shown[i]) < 0x20) __builtin_trap();
    (void)qf::context_line_json(l);
  });
  return 0;
}
