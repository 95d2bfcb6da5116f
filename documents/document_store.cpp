// The document store.
//
// Names: a document name is an 8.3 name whose characters say where the file lives:
//   characters 1-4   the directory under \QF that holds the file (plain layout)
//   characters 1-3   the package that holds it, "ABC.pkg" (packed layout)
//   characters 1-2   the directory under \QF that holds that package
//   4 up to the "."  the member's name inside the package (at most 5 characters)
//   after the "."    the extension, which gives the kind
//
// Package file (little-endian):
//   0   14 bytes   not used
//   14  int16      number of directory entries (none when 0 or negative)
//   16  uint16     must be 0; anything else makes the package unusable
//   18  4 bytes    not used
//   22  14 * count directory entries:
//         0  6 bytes  member name, NUL-terminated
//         6  uint32   offset of the member's first byte from the start of the file
//         10 uint32   length of the member
//   then the member data.
//
// A package whose directory does not fit in the file, or whose member runs past the end of the
// file, is refused. Every read through a member path stays inside that member, and reads the
// member as the plain layout reads the same document's own file.
#include "documents/document_store.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "shell/program.h"

namespace qf {

namespace {

constexpr std::array<std::string_view, 9> KIND_EXTENSIONS = {"txt", "tid", "tfg", "tab", "scf",
                                                             "tif", "aud", "aur", "fli"};
constexpr long PACKAGE_HEADER_SIZE = 22;
constexpr long PACKAGE_ENTRY_SIZE = 14;
constexpr std::size_t MEMBER_NAME_FIELD = 6;

bool packed_layout(const Program& p) { return p.catalogue.packed_store; }

std::uint32_t read_u32(const unsigned char* b) {
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

std::string_view name_of_path(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\:");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void close_package(PackageState& pkg) {
  pkg.file.close();
  pkg.directory.clear();
  pkg.file_length = 0;
}

// Where the member-relative position `offset` lies in the package for `origin`.
long member_position(const MemberSpan& m, long offset, platform::SeekOrigin origin, long current) {
  switch (origin) {
    case platform::SeekOrigin::set: return static_cast<long>(m.start) + offset;
    case platform::SeekOrigin::current: return current + offset;
    case platform::SeekOrigin::end: return static_cast<long>(m.start) + static_cast<long>(m.length) + offset;
  }
  return -1;
}

DocumentFile open_packed(Program& p, std::string_view path, std::string_view mode) {
  PackageState& pkg = p.documents.package;
  close_package(pkg);
  pkg.file = platform::File::open(p.platform.dos, package_path(p, package_name_of(path)), "rb");
  if (!pkg.file) return {};
  pkg.file_length = pkg.file.length();
  std::array<unsigned char, PACKAGE_HEADER_SIZE> header{};
  if (static_cast<long>(pkg.file.read(header.data(), header.size())) != PACKAGE_HEADER_SIZE || header[16] != 0 ||
      header[17] != 0) {
    close_package(pkg);
    return {};
  }
  const int count = static_cast<std::int16_t>(header[14] | header[15] << 8);
  if (count > 0) {
    if (PACKAGE_HEADER_SIZE + PACKAGE_ENTRY_SIZE * count > pkg.file_length) {
      close_package(pkg);
      return {};
    }
    pkg.directory.reserve(static_cast<std::size_t>(count));
    std::array<unsigned char, PACKAGE_ENTRY_SIZE> e{};
    for (int i = 0; i < count; ++i) {
      if (static_cast<long>(pkg.file.read(e.data(), e.size())) != PACKAGE_ENTRY_SIZE) {
        close_package(pkg);
        return {};
      }
      PackageMember m;
      const auto* name = reinterpret_cast<const char*>(e.data());
      m.name.assign(name, std::find(name, name + MEMBER_NAME_FIELD, '\0'));
      m.offset = read_u32(e.data() + 6);
      m.length = read_u32(e.data() + 10);
      pkg.directory.push_back(std::move(m));
    }
  }
  const auto member = find_member(p, path);
  if (!member || pkg.file.seek(static_cast<long>(member->start), platform::SeekOrigin::set) != 0) {
    close_package(pkg);
    return {};
  }
  return DocumentFile::in_package(pkg.file, mode.find('b') == std::string_view::npos);
}

}  // namespace

int document_kind(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return KIND_NONE;
  std::string ext(name.substr(dot + 1, 3));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::size_t i = 0; i < KIND_EXTENSIONS.size(); ++i)
    if (ext == KIND_EXTENSIONS[i]) return static_cast<int>(i);
  return KIND_NONE;
}

std::string document_path(std::string_view name) {
  return "\\QF\\" + std::string(name.substr(0, 4)) + "\\" + std::string(name);
}

std::string document_directory(std::string_view name) { return "\\QF\\" + std::string(name.substr(0, 4)) + "\\"; }

std::string selection_path(Program& p, std::string_view name) {
  const std::string dir = name.size() < 8 ? std::string("0000") : std::string(name.substr(0, 4));
  return std::string(1, p.disc.disc_drive_letter) + ":\\QF\\" + dir + "\\" + std::string(name);
}

std::string package_name_of(std::string_view path) { return std::string(name_of_path(path).substr(0, 3)) + ".pkg"; }

std::string package_path(Program& p, std::string_view package_name) {
  return std::string(1, p.disc.disc_drive_letter) + ":\\QF\\" + std::string(package_name.substr(0, 2)) + "\\" +
         std::string(package_name);
}

std::string member_name_of(std::string_view path) {
  const std::string_view name = name_of_path(path);
  if (name.size() <= 3) return {};
  const std::string_view rest = name.substr(3);
  return std::string(rest.substr(0, rest.find('.')));
}

DocumentFile DocumentFile::own(platform::File f) {
  DocumentFile d;
  d.own_ = std::make_unique<platform::File>(std::move(f));
  d.file_ = d.own_.get();
  return d;
}

DocumentFile DocumentFile::in_package(platform::File& package, bool text) {
  DocumentFile d;
  d.file_ = &package;
  d.text_ = text;
  return d;
}

DocumentFile open_document(Program& p, std::string_view path, std::string_view mode) {
  if (packed_layout(p)) return open_packed(p, path, mode);
  platform::File f = platform::File::open(p.platform.dos, path, mode);
  if (!f) return {};
  return DocumentFile::own(std::move(f));
}

void close_document(Program& p, std::string_view, DocumentFile& f) {
  // In the packed layout the package stays open until the next document is opened.
  if (!packed_layout(p) && f) f.stream().close();
  f = DocumentFile{};
}

std::optional<MemberSpan> find_member(Program& p, std::string_view path) {
  const PackageState& pkg = p.documents.package;
  if (!pkg.file) return std::nullopt;
  const std::string name = member_name_of(path);
  for (const PackageMember& m : pkg.directory) {
    if (m.name != name) continue;
    // A member that runs past the end of the package is damaged: nothing of it is read.
    if (static_cast<long long>(m.offset) + m.length > pkg.file_length) return std::nullopt;
    return MemberSpan{m.offset, m.length};
  }
  return std::nullopt;
}

int seek_document(Program& p, std::string_view path, DocumentFile& f, std::int32_t offset, platform::SeekOrigin origin) {
  if (!f) return -1;
  if (!packed_layout(p)) return f.stream().seek(offset, origin);
  const auto m = find_member(p, path);
  if (!m) return -1;
  const long target = member_position(*m, offset, origin, f.stream().tell());
  if (target < 0) return -1;
  f.set_member_ended(false);
  return f.stream().seek(target, platform::SeekOrigin::set);
}

char* read_document_line(Program& p, std::string_view path, char* buffer, int size, DocumentFile& f) {
  if (!f || size <= 0) return nullptr;
  if (!packed_layout(p)) return f.stream().gets(buffer, size);
  const auto m = find_member(p, path);
  if (!m) return nullptr;
  platform::File& s = f.stream();
  const long end = static_cast<long>(m->start) + static_cast<long>(m->length);
  long pos = s.tell();
  if (pos < static_cast<long>(m->start) || pos > end) return nullptr;
  // One line of at most size - 1 characters, up to the member's end; in text mode CR LF reads as
  // LF and Ctrl-Z ends the text, as they do in a document's own file.
  int n = 0;
  while (n < size - 1) {
    int c = pos < end ? s.getc() : -1;
    if (c < 0 || (f.text() && c == 26)) {
      if (c == 26) s.seek(pos, platform::SeekOrigin::set);
      f.set_member_ended(true);
      break;
    }
    ++pos;
    if (f.text() && c == '\r' && pos < end) {
      const int next = s.getc();
      if (next == '\n') {
        ++pos;
        c = '\n';
      } else {
        s.seek(pos, platform::SeekOrigin::set);  // a lone CR stays
      }
    }
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  return n > 0 ? buffer : nullptr;
}

bool document_at_end(Program& p, std::string_view path, DocumentFile& f) {
  if (!f) return true;
  if (!packed_layout(p)) return f.stream().eof();
  const auto m = find_member(p, path);
  if (!m) return true;
  const long pos = f.stream().tell();
  return pos < static_cast<long>(m->start) || pos > static_cast<long>(m->start) + static_cast<long>(m->length) ||
         f.member_ended();
}

long seek_document_raw(Program& p, std::string_view path, int fd, std::int32_t offset, platform::SeekOrigin origin) {
  platform::Dos& dos = p.platform.dos;
  if (!packed_layout(p)) return dos.seek(fd, offset, origin);
  const auto m = find_member(p, path);
  if (!m) return -1;
  const long target = member_position(*m, offset, origin, dos.seek(fd, 0, platform::SeekOrigin::current));
  if (target < 0) return -1;
  return dos.seek(fd, target, platform::SeekOrigin::set);
}

long read_document_raw(Program& p, std::string_view path, int fd, void* buffer, long count) {
  platform::Dos& dos = p.platform.dos;
  if (count < 0) return -1;
  if (!packed_layout(p)) return dos.read(fd, buffer, count);
  const auto m = find_member(p, path);
  if (!m) return -2;
  const long pos = dos.seek(fd, 0, platform::SeekOrigin::current);
  const long end = static_cast<long>(m->start) + static_cast<long>(m->length);
  if (pos < static_cast<long>(m->start) || pos > end) return -2;
  return dos.read(fd, buffer, std::min(count, end - pos));
}

long document_length(Program& p, std::string_view path, int fd) {
  if (!packed_layout(p)) return p.platform.dos.length(fd);
  const auto m = find_member(p, path);
  return m ? static_cast<long>(m->length) : -1;
}

}  // namespace qf
