#pragma once
// Packages, the files that gather a packed disc's documents, and where a document's name puts
// the document on either layout.
//
// A document name is an 8.3 name whose characters say where the document lives:
//   characters 1-4   the folder under \QF that holds its own file (plain layout)
//   characters 1-3   the package that holds it, "ABC.pkg" (packed layout), which lies in
//   characters 1-2   the folder under \QF named by them
//   4 up to the "."  its member's name in the package (at most 5 characters)
//   after the "."    the extension, which gives its kind
//
// A package (numbers little-endian):
//     package   := label:14 count:i16 zero:u16 unused:4 member{count} data
//     member    := name:6 offset:u32 length:u32
// label and unused are not read (the builder writes "QF PACKAGE" and NULs, and zeros); a count
// of 0 or less means no members; a package whose zero field is not 0 is unusable. A member's
// name is NUL-terminated within its 6 bytes; its offset counts from the start of the file.
// A package whose directory does not fit in the file, or whose member runs past the end of
// the file, is refused. The builder writes the members' bytes after the directory, in its order.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qf {

inline constexpr std::size_t PACKAGE_HEAD_SIZE = 22;
inline constexpr std::size_t PACKAGE_LABEL_SIZE = 14;
inline constexpr std::size_t PACKAGE_COUNT_AT = 14;
inline constexpr std::size_t PACKAGE_ZERO_AT = 16;
inline constexpr std::size_t PACKAGE_ENTRY_SIZE = 14;
inline constexpr std::size_t PACKAGE_NAME_FIELD = 6;
inline constexpr std::size_t PACKAGE_NAME_MAX = 5;
inline constexpr std::size_t PACKAGE_OFFSET_AT = 6;
inline constexpr std::size_t PACKAGE_LENGTH_AT = 10;
inline constexpr int MAX_PACKAGE_MEMBERS = 32767;
inline constexpr std::string_view PACKAGE_LABEL = "QF PACKAGE";
inline constexpr std::string_view PACKAGE_EXTENSION = ".pkg";

// One member of a package's directory.
struct PackageMember {
  std::string name;          // at most 5 characters
  std::uint32_t offset = 0;  // from the start of the package file
  std::uint32_t length = 0;
};

// The members a package's head announces (0 for none), or -1 for an unusable package.
int decode_package_head(std::span<const std::uint8_t, PACKAGE_HEAD_SIZE> head);
// Whether a directory of that many members fits in a file of that length.
bool package_directory_fits(int count, long long file_length);
PackageMember decode_package_member(std::span<const std::uint8_t, PACKAGE_ENTRY_SIZE> entry);
// Whether a member lies wholly inside a file of that length.
bool package_member_fits(const PackageMember& member, long long file_length);

// A package's head and directory for members of these names and sizes, in this order: the
// members' bytes follow it, so a package can be written without being gathered in one piece.
std::string encode_package_head(const std::vector<std::pair<std::string, std::size_t>>& members);

// The folder under \QF of a document's own file ("GEN0" of "GEN00001.txt").
std::string_view document_folder(std::string_view name);
// The package of a document in the packed layout ("GEN.pkg"), and the folder under \QF that
// holds a package ("GE" of "GEN.pkg").
std::string package_of(std::string_view name);
std::string_view package_folder(std::string_view package);
// A document's member name in its package: from its 4th character up to the first point.
std::string member_of(std::string_view name);

}  // namespace qf
