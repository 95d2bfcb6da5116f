/*
 * Builds an ISO 9660 image in memory from a tree of nodes, with Joliet directories and Rock Ridge
 * entries when asked. The writer goes over the tree twice: first it gives directories and files
 * their sectors, then it makes the records again with the real extents and copies them in. That
 * works because a record's size does not depend on the numbers in it. Upper-cased paths are the
 * keys that join the two passes. A tree can be read from a folder with iso_tree, and iso_node
 * finds a node in it by path.
 */
#include "tests/support/iso_writer.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <stdexcept>

#include "tests/support/temp_folder.h"

namespace qf::test {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t SECTOR = 2048;

std::string le32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
// ISO 9660 stores such numbers in both byte orders, low byte first and then high: 2048 becomes 00
// 08 00 00 00 00 08 00.
std::string both32(std::uint32_t v) { return le32(v) + be32(v); }
std::string both16(std::uint16_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
// Puts a zero high byte before each byte, so "AB" becomes 00 41 00 42; right for ASCII names only.
std::string ucs2(const std::string& s) {
  std::string out;
  for (char c : s) {
    out += '\0';
    out += c;
  }
  return out;
}

// A directory record. The recording time is 2 January 2026.
std::string record(const std::string& name, std::uint32_t extent, std::uint32_t size, bool directory,
                   const std::string& system_use, std::uint8_t flags = 0) {
  // The first byte is the record's length, filled in at the end when it is known.
  std::string r(1, '\0');
  r += '\0';
  r += both32(extent) + both32(size);
  r += std::string("\x7e\x01\x02\x0c\x00\x00\x00", 7);
  r += static_cast<char>((directory ? 0x02 : 0x00) | flags);
  r += std::string(2, '\0') + both16(1);
  r += static_cast<char>(name.size());
  r += name;
  // The fixed part is 33 bytes, so a name of even length needs a pad byte to let what follows
  // start at an even offset: README.TXT;1 gives 33 + 12 + 1 = 46.
  if (name.size() % 2 == 0) r += '\0';
  r += system_use;
  if (r.size() % 2 != 0) r += '\0';
  // The length has to fit in one byte, and a cut-off value would make a reader lose its place in
  // the directory.
  if (r.size() > 255) throw std::length_error("record too long: " + name);
  r[0] = static_cast<char>(r.size());
  return r;
}

struct Laid {
  std::uint32_t extent = 0;
  std::uint32_t sectors = 0;
};

class Writer {
 public:
  Writer(const IsoNode& root, IsoNames names) : root_(root), names_(names) {}

  std::string write(std::uint32_t at_least) {
    // The first 16 sectors are the system area, then come the descriptors and their terminator, so
    // directories start at sector 18, or 19 with Joliet.
    next_ = 16 + 1 + (names_.joliet ? 1 : 0) + 1;
    // Directories first (their sizes do not depend on extents), then the files.
    lay_directories(root_, "", iso_);
    // Joliet has directories of its own, but its records point to the same file extents.
    if (names_.joliet) lay_directories(root_, "", joliet_);
    lay_files(root_, "");
    std::string image(std::size_t{std::max(next_, at_least)} * SECTOR, '\0');
    descriptor(image, 16, 1, iso_.at(""));
    std::uint32_t n = 17;
    if (names_.joliet) descriptor(image, n++, 2, joliet_.at(""));
    // The literal is split after \xff because the hex escape would otherwise take in the C, D and
    // digits that follow.
    image.replace(std::size_t{n} * SECTOR, 7, std::string("\xff" "CD001\x01", 7));
    write_directories(image, root_, "", false);
    if (names_.joliet) write_directories(image, root_, "", true);
    write_files(image, root_, "");
    return image;
  }
  std::map<std::string, std::uint32_t> laid() const {
    std::map<std::string, std::uint32_t> out;
    for (const auto& [path, l] : iso_) out[path] = l.extent;
    for (const auto& [path, l] : files_) out[path] = l.extent;
    return out;
  }

 private:
  static std::string child_path(const std::string& dir, const IsoNode& n) {
    return dir.empty() ? upper(n.name) : dir + "/" + upper(n.name);
  }
  std::string iso_name(const IsoNode& n) const {
    return n.iso_name ? *n.iso_name : upper(n.name) + (n.directory ? "" : ";1");
  }
  // The Rock Ridge entries of a record (its continuation's extent is 0 until the files are laid).
  std::string system_use(const IsoNode& n) const {
    std::string su = rock_ridge_nm(n.rock_ridge_name.value_or(n.name));
    if (n.name_continues_in) {
      const std::string target = upper(*n.name_continues_in);
      const IsoNode* file = iso_node(const_cast<IsoNode&>(root_), target);
      // The entry takes 28 bytes whatever its numbers are, so the zero extent used while laying
      // out does not change the record's size.
      su += rock_ridge_ce(files_.count(target) ? files_.at(target).extent : 0, 0,
                          file ? static_cast<std::uint32_t>(file->data.size()) : 0);
    }
    return su + n.system_use;
  }

  // The records of a directory, packed into sectors as a disc has them (none crosses a sector).
  std::vector<std::string> records(const IsoNode& dir, const std::string& path, bool joliet) const {
    std::vector<std::string> out;
    const auto& table = joliet ? joliet_ : iso_;
    // During layout the extents are still missing and stand as 0. For the root, the parent path is
    // empty as well, so its ".." record points to itself.
    const Laid self = table.count(path) ? table.at(path) : Laid{};
    const std::string parent_path = path.rfind('/') == std::string::npos ? "" : path.substr(0, path.rfind('/'));
    const Laid parent = table.count(parent_path) ? table.at(parent_path) : Laid{};
    const bool rr = names_.rock_ridge && !joliet;
    out.push_back(record(std::string(1, '\0'), self.extent, self.sectors * SECTOR, true,
                         rr && path.empty() ? std::string("SP\x07\x01\xbe\xef\x00", 7) : std::string()));
    out.push_back(record(std::string(1, '\1'), parent.extent, parent.sectors * SECTOR, true, {}));
    for (const IsoNode& c : dir.children) {
      const std::string p = child_path(path, c);
      Laid laid = c.directory ? (table.count(p) ? table.at(p) : Laid{}) : (files_.count(p) ? files_.at(p) : Laid{});
      std::uint32_t extent = laid.extent, size = c.directory ? laid.sectors * SECTOR : static_cast<std::uint32_t>(c.data.size());
      // The overrides apply in order: an explicit extent wins over extent_of, and an unknown
      // target gives 0. The size stays the node's own unless it is set too.
      if (c.extent_of) {
        const std::string target = upper(*c.extent_of);
        extent = table.count(target) ? table.at(target).extent : files_.count(target) ? files_.at(target).extent : 0;
      }
      if (c.extent) extent = *c.extent;
      if (c.size) size = *c.size;
      const std::string name = joliet ? (c.joliet_name ? ucs2(*c.joliet_name) : ucs2(c.name)) : iso_name(c);
      out.push_back(record(name, extent, size, c.directory, rr ? system_use(c) : std::string(), c.flags));
    }
    return out;
  }
  // A record that does not fit starts a new sector: 2000 bytes used and a record of 60 make 2060,
  // over 2048. The tail is put at the very end of the last sector, or of an added one. An empty
  // directory still gets a sector.
  static std::vector<std::string> pack(const std::vector<std::string>& recs, const std::string& tail) {
    std::vector<std::string> sectors(1);
    for (const std::string& r : recs) {
      if (sectors.back().size() + r.size() > SECTOR) sectors.emplace_back();
      sectors.back() += r;
    }
    if (!tail.empty()) {
      if (sectors.back().size() + tail.size() > SECTOR) sectors.emplace_back();
      sectors.back().resize(SECTOR - tail.size(), '\0');
      sectors.back() += tail;
    }
    return sectors;
  }
  void lay_directories(const IsoNode& dir, const std::string& path, std::map<std::string, Laid>& table) {
    // The table's address tells which tree is being laid, so the member itself must be passed, not
    // a copy.
    const auto sectors = static_cast<std::uint32_t>(pack(records(dir, path, &table == &joliet_), dir.tail).size());
    table[path] = {next_, sectors};
    next_ += sectors;
    for (const IsoNode& c : dir.children)
      if (c.directory) lay_directories(c, child_path(path, c), table);
  }
  void lay_files(const IsoNode& dir, const std::string& path) {
    for (const IsoNode& c : dir.children) {
      const std::string p = child_path(path, c);
      if (c.directory) {
        lay_files(c, p);
      } else {
        const auto sectors = static_cast<std::uint32_t>((c.data.size() + SECTOR - 1) / SECTOR);
        // An empty file takes no sector and gets extent 0; otherwise sizes round up, so 2049 bytes
        // take 2 sectors.
        files_[p] = {sectors == 0 ? 0 : next_, sectors};
        next_ += sectors;
      }
    }
  }
  void descriptor(std::string& image, std::uint32_t n, char type, Laid root) const {
    std::string d(SECTOR, '\0');
    d.replace(0, 7, std::string(1, type) + "CD001\x01");
    d.replace(8, 5, "LINUX");
    d.replace(40, 11, "QUILLFINDER");
    // The volume size is what was laid out, without the padding that at_least may add.
    d.replace(80, 8, both32(next_));
    // The escape sequence by which a reader knows that this descriptor's names are UCS-2.
    if (type == 2) d.replace(88, 3, "%/E");
    d.replace(120, 4, both16(1));
    d.replace(124, 4, both16(1));
    d.replace(128, 4, both16(SECTOR));
    const std::string r = record(std::string(1, '\0'), root.extent, root.sectors * SECTOR, true, {});
    // The root's record has a one-byte name, so it is 34 bytes and just fills its field.
    d.replace(156, r.size(), r);
    d[881] = 1;
    image.replace(std::size_t{n} * SECTOR, SECTOR, d);
  }
  void write_directories(std::string& image, const IsoNode& dir, const std::string& path, bool joliet) {
    const auto& table = joliet ? joliet_ : iso_;
    const std::vector<std::string> sectors = pack(records(dir, path, joliet), dir.tail);
    for (std::size_t i = 0; i < sectors.size(); ++i)
      image.replace((table.at(path).extent + i) * SECTOR, sectors[i].size(), sectors[i]);
    for (const IsoNode& c : dir.children)
      if (c.directory) write_directories(image, c, child_path(path, c), joliet);
  }
  void write_files(std::string& image, const IsoNode& dir, const std::string& path) {
    for (const IsoNode& c : dir.children) {
      const std::string p = child_path(path, c);
      if (c.directory) {
        write_files(image, c, p);
      } else if (!c.data.empty()) {
        image.replace(std::size_t{files_.at(p).extent} * SECTOR, c.data.size(), c.data);
      }
    }
  }

  // Held by reference, so the tree must outlive the writer and stay unchanged between the two
  // passes.
  const IsoNode& root_;
  IsoNames names_;
  std::uint32_t next_ = 0;
  std::map<std::string, Laid> iso_, joliet_, files_;
};

}  // namespace

IsoNode iso_tree(const fs::path& folder) {
  IsoNode root;
  root.directory = true;
  std::vector<fs::directory_entry> entries{fs::directory_iterator(folder), fs::directory_iterator()};
  // A directory iterator gives no fixed order; sorting makes the same folder lay out the same way
  // each time.
  std::sort(entries.begin(), entries.end());
  for (const auto& e : entries) {
    IsoNode n;
    n.name = e.path().filename().string();
    if (e.is_directory()) {
      IsoNode sub = iso_tree(e.path());
      n.directory = true;
      n.children = std::move(sub.children);
    } else {
      n.data = read_file(e.path());
    }
    root.children.push_back(std::move(n));
  }
  return root;
}

// Compares names without regard to case, one path part at a time. An empty path gives the root, a
// missing part null, and among children with equal names the last wins. The pointer goes into a
// vector of children, so adding siblings can invalidate it.
IsoNode* iso_node(IsoNode& root, const std::string& path) {
  IsoNode* at = &root;
  for (std::size_t start = 0; at != nullptr && start < path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = upper(path.substr(start, end - start));
    IsoNode* next = nullptr;
    for (IsoNode& c : at->children)
      if (upper(c.name) == part) next = &c;
    at = next;
    start = end + 1;
  }
  return at;
}

// The returned extents are keyed by upper-cased path, with "" for the root. Joliet directories are
// not among them.
std::map<std::string, std::uint32_t> write_iso(const IsoNode& root, const fs::path& image, IsoNames names,
                                               std::uint32_t sectors) {
  Writer writer(root, names);
  const std::string bytes = writer.write(sectors);
  std::ofstream(image, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return writer.laid();
}

// The length byte counts the 5 bytes before the name: gen1.txt gives 13.
std::string rock_ridge_nm(const std::string& name, std::uint8_t flags) {
  return std::string("NM") + static_cast<char>(5 + name.size()) + '\x01' + static_cast<char>(flags) + name;
}

// 0x1c is the whole entry, 4 + 3 * 8 = 28 bytes.
std::string rock_ridge_ce(std::uint32_t sector, std::uint32_t offset, std::uint32_t length) {
  return std::string("CE\x1c\x01", 4) + both32(sector) + both32(offset) + both32(length);
}

}  // namespace qf::test

namespace qf::test {

std::string rock_ridge_cl(std::uint32_t sector) {
  return std::string("CL\x0c\x01", 4) + both32(sector);
}

std::string rock_ridge_re() { return std::string("RE\x04\x01", 4); }

}  // namespace qf::test
