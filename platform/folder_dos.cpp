#include "platform/folder_dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <limits>
#include <system_error>

namespace qf::platform {

namespace fs = std::filesystem;

namespace {

// "HELPTEXT." names the file HELPTEXT with no extension.
std::string strip_trailing_dots(std::string_view name) {
  while (!name.empty() && name.back() == '.') name.remove_suffix(1);
  return std::string(name);
}

// The entry among `entries` whose name matches `name` as a DOS name does (case, a trailing
// dot: the file `helptext.` or `HELPTEXT` answers "helptext."); an exact match wins, then the
// first name in byte order.
const FolderEntry* match_name(const std::vector<FolderEntry>& entries, const std::string& name) {
  const FolderEntry* found = nullptr;
  for (const FolderEntry& entry : entries) {
    if (entry.name == name) return &entry;
    if (disc_name_matches(entry.name, name) && (!found || entry.name < found->name)) found = &entry;
  }
  return found;
}

// What a host path names, by one look at the host: through a final link when `follow` is set
// (`not_found` when nothing is there or it cannot be looked at).
fs::file_type host_file_type(const std::string& path, bool follow) {
  struct stat st {};
  if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return fs::file_type::not_found;
  if (S_ISREG(st.st_mode)) return fs::file_type::regular;
  if (S_ISDIR(st.st_mode)) return fs::file_type::directory;
  if (S_ISLNK(st.st_mode)) return fs::file_type::symlink;
  if (S_ISFIFO(st.st_mode)) return fs::file_type::fifo;
  if (S_ISCHR(st.st_mode)) return fs::file_type::character;
  if (S_ISBLK(st.st_mode)) return fs::file_type::block;
  if (S_ISSOCK(st.st_mode)) return fs::file_type::socket;
  return fs::file_type::unknown;
}

// Both paths are made canonical first, which resolves links in the part that exists and keeps the
// rest as written, so a file about to be created can be tested too. A path that cannot be resolved
// counts as outside.
bool inside(const fs::path& root, const fs::path& p) {
  std::error_code ec;
  fs::path r = fs::weakly_canonical(root, ec);
  if (ec) return false;
  fs::path c = fs::weakly_canonical(p, ec);
  if (ec) return false;
  auto [ri, ci] = std::mismatch(r.begin(), r.end(), c.begin(), c.end());
  // Comparing whole components keeps /data/q2 from passing as inside /data/q, which a text prefix
  // test would allow. The second case accepts a root whose last component is empty, as a trailing
  // slash gives.
  return ri == r.end() || (std::next(ri) == r.end() && ri->empty());
}

// The same answer for a path made of `root` and names found in its folders (never "." or
// ".."): only a symbolic link among those names can lead out of the root, so the whole path is
// resolved only when one is there. Resolving costs a system call per folder of the root's own
// path, and every file the program opens would pay it.
bool inside_below(const fs::path& root, const std::vector<std::string>& steps) {
  for (const std::string& step : steps) {
    const fs::file_type type = host_file_type(step, false);
    if (type == fs::file_type::not_found) break;  // nothing further exists to lead out
    if (type == fs::file_type::symlink) return inside(root, fs::path(steps.back()));
  }
  return true;
}

}  // namespace

FolderDos::FolderDos(Video& video) : video_(video) {}

std::vector<FolderEntry> FolderDos::list_folder(const fs::path& dir) {
  std::vector<FolderEntry> entries;
  DIR* listing = ::opendir(dir.c_str());
  if (!listing) return entries;
  while (const dirent* e = ::readdir(listing)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    // The kinds come with the listing itself; only a link would need a look of its own.
    const fs::file_type type = e->d_type == DT_LNK   ? fs::file_type::symlink
                               : e->d_type == DT_DIR ? fs::file_type::directory
                               : e->d_type == DT_REG ? fs::file_type::regular
                                                     : fs::file_type::unknown;
    entries.push_back({std::string(name), type});
  }
  ::closedir(listing);
  return entries;
}

std::optional<std::string> FolderDos::find_entry(Drive& drive, const std::string& dir, const std::string& name,
                                                 fs::file_type& type) {
  type = fs::file_type::unknown;
  std::string as_written = dir;
  as_written += '/';
  as_written += name;
  if (drive.keeps_listings()) {
    auto it = drive.listings.find(dir);
    if (it == drive.listings.end()) {
      // A name there as written costs one look at the host, and is kept; only one that is not
      // there needs the folder's listing, which is then kept for every name asked there after.
      const auto seen = drive.looked_at.find(as_written);
      if (seen != drive.looked_at.end() && seen->second != fs::file_type::not_found) {
        type = seen->second;
        return as_written;
      }
      // A name an open found missing as written needs no second look before the listing.
      if (const fs::file_type t = seen != drive.looked_at.end() ? fs::file_type::not_found : host_file_type(as_written, false);
          t != fs::file_type::not_found) {
        type = t;
        drive.looked_at.emplace(as_written, t);
        return as_written;
      }
      it = drive.listings.emplace(dir, list_folder(fs::path(dir))).first;
    }
    const FolderEntry* found = match_name(it->second, name);
    type = found ? found->type : fs::file_type::not_found;
    if (!found) return std::nullopt;
    std::string host = dir;
    host += '/';
    host += found->name;
    return host;
  }
  // A writable folder is looked at afresh each time: a file made there is seen at once.
  if (host_file_type(as_written, true) != fs::file_type::not_found) return as_written;
  const std::vector<FolderEntry> entries = list_folder(fs::path(dir));
  const FolderEntry* found = match_name(entries, name);
  if (!found) return std::nullopt;
  std::string host = dir;
  host += '/';
  host += found->name;
  return host;
}

FolderDos::~FolderDos() = default;

// Mapping a letter again replaces the whole drive, its current directory included.
void FolderDos::map_drive(char letter, const fs::path& folder, bool read_only) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  Drive d;
  d.root = folder;
  d.read_only = read_only;
  drives_[letter] = std::move(d);
}

void FolderDos::map_disc_drive(char letter, DiscReader read_disc) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  Drive d;
  d.read_only = true;
  d.read_disc = std::move(read_disc);
  load_disc(d);
  drives_[letter] = std::move(d);
}

void FolderDos::load_disc(Drive& d) {
  d.disc_error.clear();
  d.disc_notes.clear();
  d.disc = d.read_disc(d.disc_error, d.disc_notes);
  // A disc read again at each disc start says the same: each note is kept once. A disc has a
  // few notes at most; a bound keeps a changing one from growing the list.
  constexpr std::size_t MOST_NOTES = 64;
  for (const std::string& n : d.disc_notes)
    if (notes_seen_.size() < MOST_NOTES && std::find(notes_seen_.begin(), notes_seen_.end(), n) == notes_seen_.end())
      notes_seen_.push_back(n);
}

void FolderDos::set_environment(std::map<std::string, std::string> environment) {
  environment_ = std::move(environment);
}

std::string FolderDos::disc_error(char letter) {
  auto it = drives_.find(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
  if (it == drives_.end()) return {};
  // A disc that was read may still have a directory or file that could not be.
  return it->second.disc ? it->second.disc->last_error() : it->second.disc_error;
}

ReadFault FolderDos::read_fault(char letter) {
  auto it = drives_.find(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
  if (it == drives_.end()) return {};
  const Drive& d = it->second;
  if (!d.disc) return {d.disc_error, d.disc_error};
  return {d.disc->last_error(), d.disc->last_cause()};
}

void FolderDos::forget_read_fault(char letter) {
  auto it = drives_.find(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
  if (it != drives_.end() && it->second.disc) it->second.disc->forget_error();
}

std::vector<std::string> FolderDos::disc_notes(char letter) {
  auto it = drives_.find(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
  return it == drives_.end() ? std::vector<std::string>() : it->second.disc_notes;
}

bool FolderDos::drive_exists(char letter) {
  return drives_.count(static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))) != 0;
}

bool FolderDos::select_drive(char letter) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  auto it = drives_.find(letter);
  if (it == drives_.end()) return false;
  Drive& d = it->second;
  if (d.read_disc) {
    // Open files keep the disc they were opened on; the directories are read afresh.
    load_disc(d);
    d.current.clear();
  }
  d.listings.clear();  // a disc put in since is listed and looked at afresh
  d.looked_at.clear();
  current_drive_ = letter;
  return true;
}

// Works on text alone and does not check that anything exists. With C: current in \QF,
// "..\DATA.\X" starts as {QF}, drops it at "..", then gains DATA and X. An empty path gives the
// current directory; an unmapped letter gives nothing. The drive pointer refers into drives_.
std::optional<FolderDos::Location> FolderDos::parse(std::string_view path) {
  char letter = current_drive_;
  if (path.size() >= 2 && path[1] == ':') {
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    path.remove_prefix(2);
  }
  auto it = drives_.find(letter);
  if (it == drives_.end()) return std::nullopt;
  Location loc{&it->second, {}};
  // Without a leading slash the path counts from the named drive's own directory, so "D:FILE" uses
  // D's current directory even while C is current.
  const bool absolute = !path.empty() && (path[0] == '\\' || path[0] == '/');
  if (!absolute) loc.components = it->second.current;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!loc.components.empty()) loc.components.pop_back();  // never above the root
      continue;
    }
    // A NUL would cut the name short once it reaches the C file calls, so a different file would
    // be opened than the one checked.
    if (part.find('\0') != std::string_view::npos) return std::nullopt;
    std::string name = strip_trailing_dots(part);
    // A part made of three or more dots strips to nothing and would otherwise vanish from the
    // path.
    if (name.empty()) return std::nullopt;
    loc.components.push_back(std::move(name));
  }
  return loc;
}

// A path that cannot be parsed is refused as well, so callers need no separate test for it.
bool FolderDos::writes_refused(std::string_view path) {
  auto loc = parse(path);
  return !loc || loc->drive->read_only;
}

std::optional<std::pair<DiscEntry, std::string>> FolderDos::find_on_disc(const Location& loc) {
  DiscImage* disc = loc.drive->disc.get();
  if (!disc) return std::nullopt;
  DiscEntry entry;
  entry.directory = true;
  std::string dir;
  for (const std::string& c : loc.components) {
    if (!entry.directory) return std::nullopt;
    if (!entry.name.empty()) dir += (dir.empty() ? "" : "/") + entry.name;
    const DiscEntry* e = disc->find(dir, c);
    if (!e) return std::nullopt;
    entry = *e;
  }
  return std::make_pair(entry, dir);
}

std::optional<fs::path> FolderDos::resolve(std::string_view path) {
  fs::file_type type;
  auto host = resolve_host(path, type);
  return host ? std::optional<fs::path>(fs::path(std::move(*host))) : std::nullopt;
}

std::optional<std::string> FolderDos::resolve_host(std::string_view path, fs::file_type& type) {
  type = fs::file_type::unknown;
  auto loc = parse(path);
  if (!loc || loc->drive->read_disc) return std::nullopt;
  std::string p = loc->drive->root.native();
  std::vector<std::string> steps;
  // Through a kept listing with no link on the way, the path is known to stay in the drive and
  // what it names is known without asking the host again.
  bool listed = loc->drive->keeps_listings();
  fs::file_type last = fs::file_type::directory;
  for (const std::string& c : loc->components) {
    if (last == fs::file_type::not_found) {
      p += '/';
      p += c;  // below a missing name nothing is there either
      continue;
    }
    if (auto entry = find_entry(*loc->drive, p, c, last)) {
      p = std::move(*entry);
    } else {
      p += '/';
      p += c;
    }
    steps.push_back(p);
    if (last == fs::file_type::symlink || last == fs::file_type::unknown) listed = false;
  }
  if (listed) {
    type = last;
    return p;
  }
  if (!steps.empty() && !inside_below(loc->drive->root, steps)) return std::nullopt;
  return p;
}

std::string FolderDos::current_directory(char drive) {
  auto it = drives_.find(static_cast<char>(std::toupper(static_cast<unsigned char>(drive))));
  if (it == drives_.end()) return "\\";
  std::string out;
  for (const std::string& c : it->second.current) out += "\\" + c;
  return out.empty() ? "\\" : out;
}

bool FolderDos::change_directory(std::string_view path) {
  auto loc = parse(path);
  if (!loc) return false;
  if (loc->drive->read_disc) {
    auto found = find_on_disc(*loc);
    if (!found || !found->first.directory) return false;
    std::vector<std::string> names;
    std::string dir = found->second;
    for (std::size_t start = 0; start < dir.size();) {
      std::size_t end = dir.find('/', start);
      if (end == std::string::npos) end = dir.size();
      names.push_back(dir.substr(start, end - start));
      start = end + 1;
    }
    if (!found->first.name.empty()) names.push_back(found->first.name);
    loc->drive->current = std::move(names);
    return true;
  }
  std::string p = loc->drive->root.native();
  std::vector<std::string> names;
  for (const std::string& c : loc->components) {
    fs::file_type type;
    auto entry = find_entry(*loc->drive, p, c, type);
    if (!entry || host_file_type(*entry, true) != fs::file_type::directory) return false;
    names.push_back(entry->substr(p.size() + 1));
    p = std::move(*entry);
  }
  if (!inside(loc->drive->root, fs::path(p))) return false;
  loc->drive->current = std::move(names);
  return true;
}

int FolderDos::add_handle(std::unique_ptr<DosFile> f) {
  for (std::size_t i = 0; i < files_.size(); ++i)
    if (!files_[i]) {
      files_[i] = std::move(f);
      return static_cast<int>(i) + 5;  // 0-4 are the standard devices
    }
  files_.push_back(std::move(f));
  return static_cast<int>(files_.size()) + 4;
}

int FolderDos::add_host_file(std::FILE* f) { return f ? add_handle(std::make_unique<HostFile>(f)) : -1; }

DosFile* FolderDos::file(int handle) {
  const int i = handle - 5;
  if (i < 0 || i >= static_cast<int>(files_.size())) return nullptr;
  return files_[static_cast<std::size_t>(i)].get();
}

std::unique_ptr<DosFile> FolderDos::take(int handle) {
  if (!file(handle)) return nullptr;
  return std::move(files_[static_cast<std::size_t>(handle - 5)]);
}

int FolderDos::add_whole(const fs::path& target) {
  SafeFile f = SafeFile::create(target, write_faults_);
  if (!f) return -1;
  return add_handle(std::make_unique<WholeFile>(std::move(f)));
}

int FolderDos::open(std::string_view path, OpenMode mode) {
  if (mode != OpenMode::read && writes_refused(path)) return -1;
  if (auto loc = parse(path); loc && loc->drive->read_disc) {
    auto found = find_on_disc(*loc);
    if (!found || found->first.directory || !loc->drive->disc->readable(found->first, found->second)) return -1;
    return add_handle(std::make_unique<DiscImageFile>(loc->drive->disc, std::move(found->first)));
  }
  if (mode == OpenMode::read) {
    auto loc = parse(path);
    if (!loc) return -1;
    if (const int handle = open_as_written(*loc); handle >= 0) return handle;
  }
  fs::file_type type;
  auto p = resolve_host(path, type);
  if (!p || (type == fs::file_type::unknown ? host_file_type(*p, true) : type) != fs::file_type::regular) return -1;
  return add_host_file(std::fopen(p->c_str(), mode == OpenMode::read ? "rb" : "r+b"));
}

// The open is the look: O_NOFOLLOW refuses a final link, which is then looked at as before to
// see where it leads, and O_NONBLOCK keeps a pipe from holding the program; the folders on the
// way are known to be folders, not links, from the looks kept for the drive.
int FolderDos::open_as_written(const Location& loc) {
  Drive& drive = *loc.drive;
  if (!drive.keeps_listings() || loc.components.empty()) return -1;
  std::string p = drive.root.native();
  for (std::size_t i = 0; i + 1 < loc.components.size(); ++i) {
    fs::file_type type;
    auto entry = find_entry(drive, p, loc.components[i], type);
    if (!entry || type != fs::file_type::directory) return -1;
    p = std::move(*entry);
  }
  if (const auto known = drive.listings.find(p); known != drive.listings.end()) return -1;  // matched by its listing
  p += '/';
  p += loc.components.back();
  const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Not there as written (the folders on the way are known to be folders): the name is then
    // looked for in the folder's listing without another look at the host.
    if (errno == ENOENT) drive.looked_at.emplace(p, fs::file_type::not_found);
    return -1;
  }
  // Kept as a look would keep it: the name is there until the next disc start.
  drive.looked_at.emplace(p, fs::file_type::regular);
  return add_handle(std::make_unique<HostFile>(fd));
}

int FolderDos::create(std::string_view path) {
  if (writes_refused(path)) return -1;
  auto p = resolve(path);
  std::error_code ec;
  if (!p || fs::is_directory(*p, ec)) return -1;
  return add_host_file(std::fopen(p->c_str(), "w+b"));
}

// "/dir/name" as written, "~/name" in the home folder; nothing for other forms or an unset HOME.
std::optional<fs::path> FolderDos::host_file(std::string_view host_path) {
  if (host_path.find('\0') != std::string_view::npos) return std::nullopt;
  if (!host_path.empty() && host_path[0] == '/') return fs::path(std::string(host_path));
  if (host_path == "~" || host_path.rfind("~/", 0) == 0) {
    auto home = get_env("HOME");
    if (!home || home->empty()) return std::nullopt;
    return fs::path(*home) / std::string(host_path.substr(host_path.size() > 1 ? 2 : 1));
  }
  return std::nullopt;
}

// The copy or file is written whole: see SafeFile.
int FolderDos::create_whole(std::string_view path) {
  if (writes_refused(path)) return -1;
  const auto p = resolve(path);
  return p ? add_whole(*p) : -1;
}

int FolderDos::create_whole_host_file(std::string_view host_path) {
  const auto p = host_file(host_path);
  return p ? add_whole(*p) : -1;
}

bool FolderDos::commit(int handle) {
  const std::unique_ptr<DosFile> f = take(handle);
  return f && f->commit();
}

bool FolderDos::rename(std::string_view from, std::string_view to) {
  if (writes_refused(from) || writes_refused(to)) return false;
  const auto a = resolve(from);
  const auto b = resolve(to);
  std::error_code ec;
  if (!a || !b || !fs::is_regular_file(*a, ec) || fs::is_directory(*b, ec)) return false;
  fs::rename(*a, *b, ec);
  return !ec;
}

bool FolderDos::remove(std::string_view path) {
  if (writes_refused(path)) return false;
  const auto p = resolve(path);
  std::error_code ec;
  return p && fs::is_regular_file(*p, ec) && fs::remove(*p, ec);
}

long FolderDos::read(int handle, void* buffer, long count) {
  DosFile* f = file(handle);
  return f ? f->read(buffer, count) : -1;
}

void FolderDos::expect_scattered_reads(int handle) {
  if (DosFile* f = file(handle)) f->expect_scattered_reads();
}

void FolderDos::will_need(int handle, std::uint64_t offset, std::uint64_t count) {
  if (DosFile* f = file(handle)) f->will_need(offset, count);
}

long FolderDos::read_at(int handle, std::uint64_t offset, void* buffer, long count) {
  DosFile* f = file(handle);
  return f ? f->read_at(offset, buffer, count) : -1;
}

long FolderDos::write(int handle, const void* buffer, long count) {
  DosFile* f = file(handle);
  return f ? f->write(buffer, count) : -1;
}

long FolderDos::seek(int handle, long offset, SeekOrigin origin) {
  DosFile* f = file(handle);
  return f ? f->seek(offset, origin) : -1;
}

long FolderDos::length(int handle) {
  DosFile* f = file(handle);
  return f ? f->length() : -1;
}

int FolderDos::close(int handle) {
  const std::unique_ptr<DosFile> f = take(handle);
  return f ? f->close() : -1;
}

std::optional<std::uint16_t> FolderDos::file_date(std::string_view path) {
  if (auto loc = parse(path); loc && loc->drive->read_disc) {
    auto found = find_on_disc(*loc);
    if (!found || found->first.directory) return std::nullopt;
    return found->first.dos_date;
  }
  auto p = resolve(path);
  std::error_code ec;
  if (!p || !fs::is_regular_file(*p, ec)) return std::nullopt;
  auto ftime = fs::last_write_time(*p, ec);
  if (ec) return std::nullopt;
  // The file clock may count from a different epoch than the system clock, so the file's age
  // relative to now is carried over from one to the other.
  const std::time_t t = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(
          ftime - fs::file_time_type::clock::now() + std::chrono::system_clock::now()));
  std::tm tm{};
  localtime_r(&t, &tm);
  const int year = std::clamp(tm.tm_year + 1900, 1980, 2107);
  // DOS packs years since 1980 in the top seven bits, then four bits of month and five of day,
  // hence the clamp to 1980-2107. 15 March 1994 gives 14 * 512 + 3 * 32 + 15 = 7279.
  return static_cast<std::uint16_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

bool FolderDos::exists(std::string_view path) {
  if (auto loc = parse(path); loc && loc->drive->read_disc) return find_on_disc(*loc).has_value();
  fs::file_type type;
  auto p = resolve_host(path, type);
  return p && (type == fs::file_type::unknown ? host_file_type(*p, true) : type) != fs::file_type::not_found;
}

std::optional<std::string> FolderDos::get_env(std::string_view name) {
  auto it = environment_.find(std::string(name));
  if (it == environment_.end()) return std::nullopt;
  return it->second;
}

bool FolderDos::set_env(std::string_view name, std::string_view value) {
  environment_[std::string(name)] = std::string(value);
  return true;
}

void FolderDos::console_write(std::string_view text) {
  if (!taken_over_) {
    write_stdout(text);
    return;
  }
  for (char ch : text) teletype(ch);
}

// Writes like the BIOS teletype: characters keep the attribute already in the cell; a line
// feed after the last row scrolls the screen up.
void FolderDos::teletype(char ch) {
  int row = video_.cursor_row();
  int col = video_.cursor_column();
  TextMemory& mem = video_.text_memory();
  auto new_line = [&] {
    col = 0;
    // Each cell is two bytes, character then attribute, so a scroll moves everything up by
    // TEXT_COLUMNS * 2 bytes. The copy runs forward to a lower address, which the overlap allows.
    // The freed row becomes blanks with attribute 7, light grey on black.
    if (++row >= TEXT_ROWS) {
      std::copy(mem.begin() + TEXT_COLUMNS * 2, mem.end(), mem.begin());
      for (int c = 0; c < TEXT_COLUMNS; ++c) {
        mem[static_cast<std::size_t>(((TEXT_ROWS - 1) * TEXT_COLUMNS + c) * 2)] = ' ';
        mem[static_cast<std::size_t>(((TEXT_ROWS - 1) * TEXT_COLUMNS + c) * 2 + 1)] = 7;
      }
      row = TEXT_ROWS - 1;
    }
  };
  switch (ch) {
    case '\r': col = 0; break;
    case '\n': new_line(); break;
    // Moves the cursor without erasing and stops at column 0 instead of going back a row.
    case '\b': if (col > 0) --col; break;
    case '\a': bell(); break;
    case '\t':
      // Writes at least one blank, so a tab at column 8 goes on to 16, and one at column 5 writes
      // three. Wrapping sets the column to 0, which also ends the loop.
      do {
        mem[static_cast<std::size_t>((row * TEXT_COLUMNS + col) * 2)] = ' ';
        if (++col >= TEXT_COLUMNS) new_line();
      } while (col % 8 != 0);
      break;
    default:
      mem[static_cast<std::size_t>((row * TEXT_COLUMNS + col) * 2)] = static_cast<std::uint8_t>(ch);
      if (++col >= TEXT_COLUMNS) new_line();
  }
  // The cursor is worked on in local copies, so it has to be stored once every case is done.
  video_.set_cursor(row, col);
}

}  // namespace qf::platform
