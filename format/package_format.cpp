/*
 * Decodes a package's head and directory entries from byte spans of fixed size, and cuts document
 * names into folder, package and member names. The count from the head feeds the directory check;
 * each decoded entry is then to be checked against the file's length.
 */
#include "format/package_format.h"

#include <algorithm>

#include "format/little_endian.h"

namespace qf {

int decode_package_head(std::span<const std::uint8_t, PACKAGE_HEAD_SIZE> head) {
  if (le16(head.data() + PACKAGE_ZERO_AT) != 0) return -1;
  // Taken as signed, FFFFh is -1 and becomes 0, so -1 is left to mean an unusable package.
  const int count = static_cast<std::int16_t>(le16(head.data() + PACKAGE_COUNT_AT));
  return std::max(count, 0);
}

bool package_directory_fits(int count, long long file_length) {
  return static_cast<long long>(PACKAGE_HEAD_SIZE + PACKAGE_ENTRY_SIZE * static_cast<std::size_t>(count)) <= file_length;
}

PackageMember decode_package_member(std::span<const std::uint8_t, PACKAGE_ENTRY_SIZE> entry) {
  PackageMember m;
  const auto* name = reinterpret_cast<const char*>(entry.data());
  // The search ends with the field, so a name without a NUL is its six bytes.
  m.name.assign(name, std::find(name, name + PACKAGE_NAME_FIELD, '\0'));
  m.offset = le32(entry.data() + PACKAGE_OFFSET_AT);
  m.length = le32(entry.data() + PACKAGE_LENGTH_AT);
  return m;
}

bool package_member_fits(const PackageMember& member, long long file_length) {
  // Widened first: in 32 bits FFFFFFF0h + 20h would wrap to 10h and seem to fit.
  return static_cast<long long>(member.offset) + member.length <= file_length;
}

std::string_view document_folder(std::string_view name) { return name.substr(0, 4); }

std::string package_of(std::string_view name) { return std::string(name.substr(0, 3)) + std::string(PACKAGE_EXTENSION); }

std::string_view package_folder(std::string_view package) { return package.substr(0, 2); }

std::string member_of(std::string_view name) {
  if (name.size() <= 3) return {};
  const std::string_view rest = name.substr(3);
  return std::string(rest.substr(0, rest.find('.')));
}

}  // namespace qf
