#include "platform/named_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qf::platform {

namespace fs = std::filesystem;

namespace {

// Links followed on the way to one file, at most (as the kernel allows).
constexpr int MOST_LINKS = 40;
// Names looked at in one folder for a match in another case, at most.
constexpr std::size_t MOST_NAMES_LOOKED_AT = 100000;

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

enum class Outcome { opened, missing, leads_out, failed };

struct Walked {
  Outcome outcome = Outcome::failed;
  Fd fd;
  std::string link;  // for leads_out: the part of the name that is the link, as written
  int error = 0;     // for failed
};

std::vector<std::string> parts_of(const std::string& path) {
  std::vector<std::string> parts;
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string joined(const std::vector<std::string>& parts, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count && i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
  return out;
}

// Opens `relative` (parts without "." or "..") below the folder `root`, reading each link
// itself: a link's target is walked in its place, and one that climbs above `root` or starts
// from "/" leads out.
Walked walk_by_parts(int root, const std::string& relative, int flags) {
  Walked w;
  std::vector<Fd> folders;
  folders.emplace_back(::fcntl(root, F_DUPFD_CLOEXEC, 0));
  if (!folders.back()) {
    w.error = errno;
    return w;
  }
  std::deque<std::string> todo;
  for (std::string& p : parts_of(relative)) todo.push_back(std::move(p));
  std::size_t written_left = todo.size();  // the parts still to come that the name itself has
  std::string written;                     // the name's own parts walked so far
  std::string link;                        // the link of the name being followed
  int links = 0;
  while (!todo.empty()) {
    const std::string part = todo.front();
    todo.pop_front();
    const bool own = todo.size() + 1 == written_left;
    if (own) {
      --written_left;
      written += (written.empty() ? "" : "/") + part;
    }
    if (part == ".") continue;
    const int here = folders.back().get();
    if (part == "..") {
      if (folders.size() == 1) {
        w.outcome = Outcome::leads_out;
        w.link = link.empty() ? written : link;
        return w;
      }
      folders.pop_back();
      continue;
    }
    char target[PATH_MAX];
    const ssize_t n = ::readlinkat(here, part.c_str(), target, sizeof target - 1);
    if (n >= 0) {
      if (own) link = written;
      if (++links > MOST_LINKS) {
        w.error = ELOOP;
        return w;
      }
      if (n == 0 || target[0] == '/') {
        w.outcome = Outcome::leads_out;
        w.link = link;
        return w;
      }
      const std::vector<std::string> more = parts_of(std::string(target, static_cast<std::size_t>(n)));
      todo.insert(todo.begin(), more.begin(), more.end());
      continue;
    }
    if (errno == ENOENT || errno == ENOTDIR) {
      w.outcome = Outcome::missing;
      return w;
    }
    const bool last = todo.empty();
    Fd next(::openat(here, part.c_str(), (last ? flags : O_PATH | O_DIRECTORY) | O_NOFOLLOW | O_CLOEXEC));
    if (!next) {
      w.outcome = errno == ENOENT || errno == ENOTDIR ? Outcome::missing : Outcome::failed;
      w.error = errno;
      return w;
    }
    if (last) {
      w.outcome = Outcome::opened;
      w.fd = std::move(next);
      return w;
    }
    folders.push_back(std::move(next));
  }
  // An empty name is the folder itself, which is no file of an image.
  w.outcome = Outcome::missing;
  return w;
}

// The same through the kernel's beneath-resolution where it has it; a link that leads out is
// then walked part by part only to name it.
Walked open_beneath(int root, const std::string& relative, int flags, BeneathWalk how) {
  if (relative.empty()) {
    Walked w;
    w.outcome = Outcome::opened;
    w.fd = Fd(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    if (!w.fd) w.outcome = Outcome::failed;
    return w;
  }
  if (how == BeneathWalk::kernel_first) {
    open_how request{};
    request.flags = static_cast<decltype(request.flags)>(static_cast<unsigned int>(flags | O_CLOEXEC));
    request.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, root, relative.c_str(), &request, sizeof request);
    if (fd >= 0) {
      Walked w;
      w.outcome = Outcome::opened;
      w.fd = Fd(static_cast<int>(fd));
      return w;
    }
    const int e = errno;
    if (e == ENOENT || e == ENOTDIR) {
      Walked w;
      w.outcome = Outcome::missing;
      return w;
    }
    // ENOSYS (an older kernel), EPERM (a sandbox that forbids the call), E2BIG or EINVAL
    // (an older form of the call): walked part by part. EXDEV and ELOOP: the walk names the link.
    if (e != ENOSYS && e != EPERM && e != E2BIG && e != EINVAL && e != EXDEV && e != ELOOP) {
      Walked w;
      w.error = e;
      return w;
    }
  }
  return walk_by_parts(root, relative, flags);
}

bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The names in folder `dir` that answer `part` without regard to case.
std::vector<std::string> names_in_another_case(int dir, const std::string& part) {
  std::vector<std::string> found;
  const int listing_fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing_fd < 0) return found;
  DIR* listing = ::fdopendir(listing_fd);
  if (listing == nullptr) {
    ::close(listing_fd);
    return found;
  }
  std::size_t looked_at = 0;
  while (const dirent* e = ::readdir(listing)) {
    if (++looked_at > MOST_NAMES_LOOKED_AT) break;
    const std::string_view n = e->d_name;
    if (n != "." && n != ".." && same_letters(n, part)) found.emplace_back(n);
  }
  ::closedir(listing);
  std::sort(found.begin(), found.end());
  return found;
}

bool is_cue_sheet(const fs::path& naming) {
  std::string e = naming.extension().string();
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return e == ".cue";
}

// What the user is told to do about a file that is not there.
std::string place_it(const fs::path& naming) {
  const std::string sheet = naming.filename().string();
  return is_cue_sheet(naming) ? "put the BIN beside the sheet or correct its FILE line"
                              : "put it beside " + sheet + " or correct the name " + sheet + " gives it";
}

std::string folder_of(const fs::path& naming) {
  return is_cue_sheet(naming) ? "the cue sheet's folder" : "the folder of " + naming.filename().string();
}

// A name as the table writes it, as parts below the naming file's folder: a name with a drive
// or from a root is taken by its base name (`by_base_name` set).
std::optional<std::vector<std::string>> parts_named(const std::string& name, bool& by_base_name, bool& leaves) {
  std::string written = name;
  std::replace(written.begin(), written.end(), '\\', '/');
  const bool drive = written.size() >= 2 && std::isalpha(static_cast<unsigned char>(written[0])) && written[1] == ':';
  by_base_name = drive || (!written.empty() && written[0] == '/');
  std::vector<std::string> parts = parts_of(drive ? written.substr(2) : written);
  parts.erase(std::remove(parts.begin(), parts.end(), "."), parts.end());
  leaves = !by_base_name && std::find(parts.begin(), parts.end(), "..") != parts.end();
  if (leaves) return std::nullopt;
  if (by_base_name && !parts.empty()) parts = {parts.back()};
  if (parts.empty() || parts.back() == "..") return std::nullopt;
  return parts;
}

}  // namespace

std::shared_ptr<ImageFile> open_named_file(const fs::path& naming, const std::string& name, std::string& error) {
  NamedFileFailure failure;
  return open_named_file(naming, name, error, failure);
}

std::shared_ptr<ImageFile> open_named_file(const fs::path& naming, const std::string& name, std::string& error,
                                           NamedFileFailure& failure, BeneathWalk how) {
  const std::string sheet = naming.filename().string();
  failure = NamedFileFailure::refused;
  bool by_base_name = false, leaves = false;
  const std::optional<std::vector<std::string>> parts = parts_named(name, by_base_name, leaves);
  if (!parts) {
    error = sheet + ": the file " + name + " does not lie in " + folder_of(naming) +
            (leaves ? ": put it there and name it without \"..\"" : "");
    return nullptr;
  }
  const fs::path folder = naming.parent_path().empty() ? fs::path(".") : naming.parent_path();
  const Fd root(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root) {
    error = sheet + "'s folder cannot be read (" + std::strerror(errno) + ")";
    return nullptr;
  }
  auto refuse_walk = [&](const Walked& w) -> std::shared_ptr<ImageFile> {
    if (w.outcome == Outcome::missing) {
      failure = NamedFileFailure::missing;
      error = sheet + " names " + name + ", which is not " +
              (parts->size() == 1 ? "beside it" : "there") + ": " + place_it(naming);
    } else if (w.outcome == Outcome::leads_out) {
      const bool the_file_itself = w.link == joined(*parts, parts->size());
      error = name + ", named by " + sheet + ", " +
              (the_file_itself ? "is a link that leads out of its folder"
                               : "lies through " + w.link + ", a link that leads out of " + sheet + "'s folder") +
              ": put the file itself there in place of the link";
    } else {
      error = name + ", named by " + sheet + ", cannot be read (" + std::strerror(w.error ? w.error : EIO) + ")";
    }
    return nullptr;
  };

  // Each part as written, else the one name of the folder that answers it in another case.
  std::vector<std::string> found;
  bool other_case = false;
  for (const std::string& part : *parts) {
    found.push_back(part);
    Walked w = open_beneath(root.get(), joined(found, found.size()), O_PATH, how);
    if (w.outcome == Outcome::opened) continue;
    if (w.outcome != Outcome::missing) return refuse_walk(w);
    found.pop_back();
    Walked dir = open_beneath(root.get(), joined(found, found.size()), O_PATH | O_DIRECTORY, how);
    if (dir.outcome != Outcome::opened) return refuse_walk(dir);
    const std::vector<std::string> matches = names_in_another_case(dir.fd.get(), part);
    if (matches.size() > 1) {
      error = sheet + " names " + name + ", and " + matches[0] + " and " + matches[1] +
              " both answer it in another case: rename one of them or correct the name " + sheet + " gives";
      return nullptr;
    }
    if (matches.empty()) return refuse_walk(w);
    found.push_back(matches.front());
    other_case = true;
  }

  const std::string path = joined(found, found.size());
  // Looked at before it is opened, so that a FIFO or a device is never opened at all; the open
  // file is then checked to be the one looked at, in case it was replaced in between.
  Walked look = open_beneath(root.get(), path, O_PATH, how);
  if (look.outcome != Outcome::opened) return refuse_walk(look);
  struct stat seen {}, opened {};
  if (::fstat(look.fd.get(), &seen) != 0 || !S_ISREG(seen.st_mode)) {
    error = name + " is not a regular file";
    return nullptr;
  }
  Walked open = open_beneath(root.get(), path, O_RDONLY | O_NONBLOCK | O_NOCTTY, how);
  if (open.outcome != Outcome::opened) return refuse_walk(open);
  if (::fstat(open.fd.get(), &opened) != 0 || opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino) {
    error = name + ", named by " + sheet + ", changed while it was opened";
    return nullptr;
  }
  std::unique_ptr<ImageFile> file = ImageFile::adopt(open.fd.release(), name, error);
  if (!file) return nullptr;
  failure = NamedFileFailure::none;
  if (by_base_name || other_case)
    file->set_note(sheet + " names " + name + ": read " + path + (by_base_name ? " beside it" : "") +
                   (other_case ? ", its name in another case" : ""));
  return file;
}

std::shared_ptr<ImageFile> open_regular_file(const fs::path& path, const std::string& shown, std::string& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = errno == ENOENT || errno == ENOTDIR ? shown + " was not found"
                                                : shown + " cannot be read (" + std::strerror(errno) + ")";
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    error = shown + " is not a regular file";
    return nullptr;
  }
  return ImageFile::open(path, shown, error);
}

}  // namespace qf::platform
