/*
 * Checks an output name part by part between slashes, refusing it at the first bad part.
 */
#include "platform/output_folder.h"

namespace qf::platform {

bool is_output_name(std::string_view name) {
  if (name.empty()) return true;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = name.find('/', start);
    const std::string_view part = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // An empty part means a leading or doubled '/'; the dot test also stops "..".
    if (part.empty() || part.size() > 64 || part[0] == '.') return false;
    for (char c : part) {
      const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_' || c == '.';
      if (!ok) return false;
    }
    if (end == std::string_view::npos) return true;
    // For "a/" start becomes 2, the name's size, which substr allows: the empty last part is then
    // refused.
    start = end + 1;
  }
}

}  // namespace qf::platform
