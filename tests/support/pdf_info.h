#pragma once
// What poppler's pdfinfo says of a PDF: the value of one of its "Name:   value" lines.
#include <sstream>
#include <string>
#include <string_view>

namespace qf::test {

inline std::string pdf_info_field(const std::string& pdfinfo_output, std::string_view name) {
  std::istringstream in(pdfinfo_output);
  for (std::string line; std::getline(in, line);) {
    if (line.size() <= name.size() || !line.starts_with(name) || line[name.size()] != ':') continue;
    const std::size_t start = line.find_first_not_of(' ', name.size() + 1);
    return start == std::string::npos ? std::string() : line.substr(start);
  }
  return {};
}

}  // namespace qf::test
