// Typed query lines: the grammar of every index kind and the parts of an author query.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "search/query_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto kind = static_cast<qf::IndexKind>(data[0] % qf::INDEX_KINDS);
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const qf::ParsedLine line = qf::parse_query_line(kind, text);
  (void)line.describe();
  (void)qf::split_author_query(text);
  return 0;
}
