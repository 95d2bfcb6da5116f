#include "platform/safe_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "base/invariant.h"

namespace qf::platform {

namespace fs = std::filesystem;

namespace {

// The longest name a folder entry may have on the usual file systems.
constexpr std::size_t NAME_MAX_BYTES = 255;
// What is copied at a time when a working file is added to a target's end.
constexpr std::size_t ADD_CHUNK = 1 << 20;

std::string reason(int err) { return std::generic_category().message(err); }

// The permissions a new file of the user's gets: the process's umask, read without changing it.
mode_t new_file_mode() {
  mode_t mask = 022;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Umask:", 0) == 0) {
      mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
      break;
    }
  return static_cast<mode_t>(0666 & ~mask);
}

// Six letters and digits for a fresh name.
std::string fresh_suffix() {
  static constexpr char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6] = {};
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(std::rand());
  std::string s;
  for (unsigned char b : bytes) s.push_back(LETTERS[b % (sizeof LETTERS - 1)]);
  return s;
}

// Makes ".NAME.XXXXXX" in the folder exclusively (O_CREAT | O_EXCL | O_NOFOLLOW), so a link
// planted at any name it could pick is never followed; the descriptor, and the name in `made`.
int make_working_file(int dir_fd, const std::string& name, std::string& made) {
  std::string stem = "." + name;
  if (stem.size() > NAME_MAX_BYTES - 7) stem.resize(NAME_MAX_BYTES - 7);
  for (int attempt = 0; attempt < 100; ++attempt) {
    made = stem + "." + fresh_suffix();
    const int fd = ::openat(dir_fd, made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

const char* kind_of(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISCHR(mode)) return "a device";
  return "not a file";
}

}  // namespace

// The folder's descriptor goes with the file: an export of thousands of files holds none of them.
SafeFile::~SafeFile() {
  discard();
  if (dir_fd_ >= 0) ::close(dir_fd_);
}

SafeFile& SafeFile::operator=(SafeFile&& other) noexcept {
  if (this == &other) return *this;
  discard();
  if (dir_fd_ >= 0) ::close(dir_fd_);
  dir_fd_ = other.dir_fd_;
  fd_ = other.fd_;
  in_place_ = other.in_place_;
  durability_ = other.durability_;
  failed_ = other.failed_;
  closed_ = other.closed_;
  written_ = other.written_;
  disk_bytes_ = other.disk_bytes_;
  errno_ = other.errno_;
  name_ = std::move(other.name_);
  working_ = std::move(other.working_);
  shown_ = std::move(other.shown_);
  leftover_ = std::move(other.leftover_);
  faults_ = other.faults_;
  error_ = std::move(other.error_);
  other.dir_fd_ = -1;
  other.fd_ = -1;
  other.working_.clear();
  return *this;
}

bool SafeFile::fail(std::string_view what, int err) { return fail_text(std::string(what) + ": " + reason(err), err); }

bool SafeFile::fail_text(std::string text, int err) {
  failed_ = true;
  errno_ = err;
  error_ = std::move(text);
  return false;
}

SafeFile SafeFile::create(const fs::path& target, const WriteFaults& faults, Durability durability, Devices devices) {
  if (target.empty() || target.filename().empty()) {
    SafeFile f;
    f.shown_ = target;
    f.fail(target.string(), EISDIR);
    return f;
  }
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) {
    SafeFile f;
    f.shown_ = target;
    f.fail(dir.string(), errno);
    return f;
  }
  SafeFile f = create_in(dir_fd, target.filename().string(), target, faults, durability, devices);
  ::close(dir_fd);
  return f;
}

SafeFile SafeFile::create_in(int dir_fd, const std::string& name, const fs::path& shown, const WriteFaults& faults,
                             Durability durability, Devices devices) {
  SafeFile f;
  f.shown_ = shown;
  f.name_ = name;
  f.faults_ = faults;
  f.durability_ = durability;
  f.dir_fd_ = ::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
  if (f.dir_fd_ < 0) {
    f.fail(shown.string(), errno);
    return f;
  }
  struct stat st {};
  const bool exists = ::fstatat(f.dir_fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    f.fail(shown.string(), EISDIR);
    return f;
  }
  struct stat named = st;
  if (exists && S_ISLNK(st.st_mode) && ::fstatat(f.dir_fd_, name.c_str(), &named, 0) != 0) named = st;
  if (exists && !S_ISREG(named.st_mode) && !S_ISLNK(named.st_mode) && !S_ISDIR(named.st_mode)) {
    const bool stream = S_ISCHR(named.st_mode) || S_ISFIFO(named.st_mode);
    if (devices == Devices::refused || !stream) {
      f.fail_text(shown.string() + " is " + kind_of(named.st_mode), EINVAL);
      return f;
    }
    // A device (or a link to one) takes the bytes as they come. It is opened without waiting
    // for a reader; the check after opening keeps a name swapped for a plain file meanwhile
    // from being written through.
    const int fd = ::openat(f.dir_fd_, name.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    struct stat opened {};
    if (fd < 0 || ::fstat(fd, &opened) != 0 || !(S_ISCHR(opened.st_mode) || S_ISFIFO(opened.st_mode))) {
      const int err = fd < 0 ? errno : EEXIST;
      if (fd >= 0) ::close(fd);
      if (err == ENXIO && S_ISFIFO(named.st_mode)) f.fail_text(shown.string() + ": no program reads from this FIFO", err);
      else f.fail(shown.string(), err);
      return f;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    f.fd_ = fd;
    f.in_place_ = true;
    return f;
  }
  const int fd = make_working_file(f.dir_fd_, name, f.working_);
  if (fd < 0) {
    f.working_.clear();
    f.fail(shown.has_parent_path() ? shown.parent_path().string() : std::string("."), errno);
    return f;
  }
  mark_in_use(fd);
  f.leftover_ = Leftover::file(f.dir_fd_, f.working_);
  // The new file keeps an existing file's permissions, or gets those of a new file.
  ::fchmod(fd, exists && S_ISREG(st.st_mode) ? (st.st_mode & 0777) : new_file_mode());
  f.fd_ = fd;
  return f;
}

std::size_t SafeFile::room(std::size_t size) const {
  if (faults_.disk_full_after < 0) return size;
  return static_cast<std::size_t>(
      std::clamp<std::int64_t>(faults_.disk_full_after - disk_bytes_, 0, static_cast<std::int64_t>(size)));
}

std::size_t SafeFile::write_some(const void* data, std::size_t size) {
  QF_INVARIANT(!closed_, "a file is not written once it has been committed or discarded");
  if (fd_ < 0 || failed_) return 0;
  const char* p = static_cast<const char*>(data);
  const std::size_t allowed = room(size);
  std::size_t done = 0;
  int err = 0;
  while (done < allowed) {
    const ssize_t n = ::write(fd_, p + done, allowed - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  written_ += static_cast<std::int64_t>(done);
  disk_bytes_ += static_cast<std::int64_t>(done);
  if (done < size) {
    fail(in_place_ ? shown_.string() : (shown_.parent_path() / working_).string(), err ? err : ENOSPC);
    // What was written is whole as far as it goes: the rest may be tried again.
    failed_ = false;
  }
  return done;
}

bool SafeFile::write(const void* data, std::size_t size) {
  QF_INVARIANT(!closed_, "a file is not written once it has been committed or discarded");
  if (fd_ < 0 || failed_) return false;
  if (write_some(data, size) == size) return true;
  failed_ = true;
  return false;
}

bool SafeFile::seek(std::int64_t position) {
  if (fd_ < 0 || position < 0 || position > length()) return false;
  return ::lseek(fd_, static_cast<off_t>(position), SEEK_SET) == static_cast<off_t>(position);
}

std::int64_t SafeFile::tell() const { return fd_ < 0 ? -1 : static_cast<std::int64_t>(::lseek(fd_, 0, SEEK_CUR)); }

std::int64_t SafeFile::length() const {
  struct stat st {};
  return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

std::size_t SafeFile::read(void* into, std::size_t size) {
  std::size_t done = 0;
  while (fd_ >= 0 && done < size) {
    const ssize_t n = ::read(fd_, static_cast<char*>(into) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool SafeFile::sync_folder() {
  // The rename is durable only once the folder's entry is on the disk too. A file system that
  // cannot sync a folder keeps its entries as it keeps them.
  if (durability_ != Durability::at_commit) return true;
  if (::fsync(dir_fd_) == 0 || errno == EINVAL) return true;
  const int err = errno;
  fs::path dir = shown_.parent_path();
  return fail(dir.empty() ? std::string(".") : dir.string(), err);
}

// The working file, synced and closed, renamed over the target's name in one step.
bool SafeFile::rename_into_place() {
  const int fd = fd_;
  fd_ = -1;
  int err = 0;
  std::string step;
  const bool sync_now = durability_ == Durability::at_commit;
  if ((sync_now && ::fsync(fd) != 0) || faults_.fsync_fails) {
    err = faults_.fsync_fails ? EIO : errno;
    step = (shown_.parent_path() / working_).string();
  }
  if (::close(fd) != 0 || faults_.close_fails) {
    if (!err) err = faults_.close_fails ? EIO : errno;
    if (step.empty()) step = (shown_.parent_path() / working_).string();
  }
  if (!err) {
    if (faults_.rename_fails || ::renameat(dir_fd_, working_.c_str(), dir_fd_, name_.c_str()) != 0) {
      err = faults_.rename_fails ? EACCES : errno;
      step = shown_.string();
    }
  }
  if (err) {
    ::unlinkat(dir_fd_, working_.c_str(), 0);
    working_.clear();
    leftover_.release();
    return fail(step, err);
  }
  working_.clear();
  leftover_.release();
  return sync_folder();
}

bool SafeFile::commit() {
  if (fd_ < 0) return false;
  closed_ = true;
  if (failed_) {
    const std::string why = error_;
    discard();
    error_ = why;
    return false;
  }
  if (in_place_) {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 || faults_.close_fails) return fail(shown_.string(), faults_.close_fails ? EIO : errno);
    return true;
  }
  return rename_into_place();
}

Added SafeFile::add_to_target() {
  if (fd_ < 0) return Added::failed;
  if (failed_ || in_place_) return commit() ? Added::yes : Added::failed;
  const auto failed = [this](const std::string& what, int err) {
    discard();
    fail(what, err);
    return Added::failed;
  };
  int create = 0;
  struct stat st {};
  if (::fstatat(dir_fd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return failed(shown_.string(), errno);
    // Nothing there yet: the file takes the name whole, unless another program has just made
    // one, which is then added to.
    if ((durability_ == Durability::at_commit && ::fsync(fd_) != 0) || faults_.fsync_fails)
      return failed((shown_.parent_path() / working_).string(), faults_.fsync_fails ? EIO : errno);
    if (faults_.rename_fails) return failed(shown_.string(), EACCES);
    if (::renameat2(dir_fd_, working_.c_str(), dir_fd_, name_.c_str(), RENAME_NOREPLACE) == 0) {
      working_.clear();
      leftover_.release();
      close_fds();
      return sync_folder() ? Added::yes : Added::failed;
    }
    if (errno != EEXIST && errno != EINVAL && errno != ENOSYS) return failed(shown_.string(), errno);
    // A file system that cannot rename so: the target is made and added to.
    create = O_CREAT;
  } else if (S_ISLNK(st.st_mode)) {
    // A link is replaced, never written through.
    return commit() ? Added::yes : Added::failed;
  } else if (!S_ISREG(st.st_mode)) {
    discard();
    fail_text(shown_.string() + " is " + (S_ISDIR(st.st_mode) ? "a folder" : kind_of(st.st_mode)), EINVAL);
    return Added::failed;
  }
  const int target = ::openat(dir_fd_, name_.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | create,
                              new_file_mode());
  struct stat opened {};
  if (target < 0 || ::fstat(target, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    const int err = target < 0 ? errno : EINVAL;
    if (target >= 0) ::close(target);
    return failed(shown_.string(), err);
  }
  const Added added = append_to(target);
  ::close(target);  // which gives the lock back
  return added;
}

Added SafeFile::append_to(int target) {
  if (::flock(target, LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR)) return Added::busy;
  struct stat st {};
  ::fstat(target, &st);
  const off_t start = st.st_size;
  std::vector<char> chunk(ADD_CHUNK);
  int err = 0;
  std::string step = shown_.string();
  if (::lseek(fd_, 0, SEEK_SET) != 0) err = errno;
  while (!err) {
    const ssize_t n = ::read(fd_, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      step = (shown_.parent_path() / working_).string();
    }
    if (n <= 0) break;
    std::size_t done = 0;
    const std::size_t allowed = room(static_cast<std::size_t>(n));
    while (done < allowed) {
      const ssize_t w = ::write(target, chunk.data() + done, allowed - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) break;
      done += static_cast<std::size_t>(w);
    }
    disk_bytes_ += static_cast<std::int64_t>(done);
    if (done < static_cast<std::size_t>(n)) err = errno != 0 && done < allowed ? errno : ENOSPC;
  }
  if (!err && ((durability_ == Durability::at_commit && ::fsync(target) != 0) || faults_.fsync_fails))
    err = faults_.fsync_fails ? EIO : errno;
  if (!err && faults_.close_fails) err = EIO;
  if (err) {
    // Cut back to where it ended: it holds nothing of this file, and the lock kept every other
    // program that adds to it waiting.
    if (::ftruncate(target, start) == 0) ::fsync(target);
    discard();
    fail(step, err);
    return Added::failed;
  }
  discard();
  return Added::yes;
}

void SafeFile::close_fds() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void SafeFile::discard() {
  if (fd_ >= 0) closed_ = true;
  close_fds();
  if (!in_place_ && !working_.empty() && dir_fd_ >= 0) ::unlinkat(dir_fd_, working_.c_str(), 0);
  working_.clear();
  leftover_.release();
}

bool write_file_whole(const fs::path& target, std::string_view bytes, std::string& error, const WriteFaults& faults) {
  SafeFile f = SafeFile::create(target, faults);
  if (f && f.write(bytes) && f.commit()) return true;
  error = f.error();
  return false;
}

int open_scratch_file(const fs::path& folder, std::string& error) {
  const fs::path dir = folder.empty() ? fs::path(".") : folder;
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // A file system without unnamed files: a fresh name, gone again at once.
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) {
    error = dir.string() + ": " + reason(errno);
    return -1;
  }
  std::string made;
  fd = make_working_file(dir_fd, "scratch", made);
  if (fd >= 0) ::unlinkat(dir_fd, made.c_str(), 0);
  else error = dir.string() + ": " + reason(errno);
  ::close(dir_fd);
  return fd;
}

}  // namespace qf::platform
