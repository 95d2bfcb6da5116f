#pragma once
// ISO 9660 images written record by record, so that a test can make exactly the damage it
// shows: a directory that leads back to its parent, an extent past the end, a record cut short
// at a sector's end, a size no disc has, a name that would lead elsewhere.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qf::test {

struct IsoNode {
  std::string name;  // the host name; the ISO 9660 name is its upper case (";1" after a file's)
  bool directory = false;
  std::string data;  // a file's bytes
  std::vector<IsoNode> children;
  // Damage: the record's name bytes, Rock Ridge name and Joliet name in place of those made
  // from `name`; its extent (a sector number, or the extent of the directory or file at a path
  // such as "QF/AB12"); its size; bytes placed at the end of a directory's last sector.
  std::optional<std::string> iso_name, rock_ridge_name, joliet_name;
  std::optional<std::uint32_t> extent, size;
  std::optional<std::string> extent_of;
  std::string tail;
  // A Rock Ridge name continued in an area at the start of the file at this path (its bytes
  // the file's data), which may itself point on.
  std::optional<std::string> name_continues_in;
  std::string system_use;  // more Rock Ridge entries for the record
  std::uint8_t flags = 0;  // more file flags for the record (80h: the file goes on in the next)
};

struct IsoNames {
  bool rock_ridge = true;
  bool joliet = true;
};

// A directory tree of the files below a host folder.
IsoNode iso_tree(const std::filesystem::path& folder);
// The node at a path ("QF/AB12/AB120001.TXT", names as in the tree, any case); nullptr when
// there is none.
IsoNode* iso_node(IsoNode& root, const std::string& path);

// Writes the image; its size is the sectors it uses, or `sectors` when that is more. Returns
// where each directory and file was laid (its first sector, by its path in upper case).
std::map<std::string, std::uint32_t> write_iso(const IsoNode& root, const std::filesystem::path& image,
                                               IsoNames names = {}, std::uint32_t sectors = 0);

// Bytes of a Rock Ridge NM entry (flags 0) for a name.
std::string rock_ridge_nm(const std::string& name, std::uint8_t flags = 0);
// A CE entry: the area goes on at `sector`, `offset` bytes in, for `length` bytes.
std::string rock_ridge_ce(std::uint32_t sector, std::uint32_t offset, std::uint32_t length);
// A CL entry (a directory moved from here to `sector`) and an RE entry (a directory moved here).
std::string rock_ridge_cl(std::uint32_t sector);
std::string rock_ridge_re();

}  // namespace qf::test
