// A package's head and directory as the disc builder writes them.
#include <algorithm>

#include "format/little_endian.h"
#include "format/package_format.h"

namespace qf {

std::string encode_package_head(const std::vector<std::pair<std::string, std::size_t>>& members) {
  std::string out(PACKAGE_HEAD_SIZE + PACKAGE_ENTRY_SIZE * members.size(), '\0');
  auto* bytes = reinterpret_cast<std::uint8_t*>(out.data());
  out.replace(0, PACKAGE_LABEL.size(), PACKAGE_LABEL);
  put_le16(bytes + PACKAGE_COUNT_AT, static_cast<unsigned>(members.size()));
  // The data starts right after the directory: for two members at 22 + 28 = 50, and a first member
  // of 10 bytes puts the second at 60.
  auto offset = static_cast<std::uint32_t>(out.size());
  std::size_t at = PACKAGE_HEAD_SIZE;
  for (const auto& [name, size] : members) {
    // Cut to 5 characters, so the sixth byte stays NUL. As many characters go out as come in, so
    // the fields behind keep their places.
    out.replace(at, std::min(name.size(), PACKAGE_NAME_MAX), name, 0, PACKAGE_NAME_MAX);
    put_le32(bytes + at + PACKAGE_OFFSET_AT, offset);
    put_le32(bytes + at + PACKAGE_LENGTH_AT, static_cast<std::uint32_t>(size));
    offset += static_cast<std::uint32_t>(size);
    at += PACKAGE_ENTRY_SIZE;
  }
  return out;
}

}  // namespace qf
