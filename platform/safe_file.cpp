#include "platform/safe_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "base/invariant.h"

namespace qf::platform {

namespace fs = std::filesystem;

namespace {

// The longest name a folder entry may have on the usual file systems.
constexpr std::size_t NAME_MAX_BYTES = 255;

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

}  // namespace

SafeFile& SafeFile::operator=(SafeFile&& other) noexcept {
  if (this == &other) return *this;
  discard();
  fd_ = other.fd_;
  in_place_ = other.in_place_;
  durability_ = other.durability_;
  failed_ = other.failed_;
  closed_ = other.closed_;
  written_ = other.written_;
  errno_ = other.errno_;
  target_ = std::move(other.target_);
  working_ = std::move(other.working_);
  faults_ = other.faults_;
  error_ = std::move(other.error_);
  other.fd_ = -1;
  other.working_.clear();
  return *this;
}

bool SafeFile::fail(std::string_view what, int err) {
  failed_ = true;
  errno_ = err;
  error_ = std::string(what) + ": " + reason(err);
  return false;
}

SafeFile SafeFile::create(const fs::path& target, const WriteFaults& faults, Durability durability) {
  SafeFile f;
  f.target_ = target;
  f.faults_ = faults;
  f.durability_ = durability;
  if (target.empty() || target.filename().empty()) {
    f.fail(target.string(), EISDIR);
    return f;
  }
  struct stat st {};
  const bool exists = ::lstat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    f.fail(target.string(), EISDIR);
    return f;
  }
  struct stat named {};
  if (exists && ::stat(target.c_str(), &named) == 0 && (S_ISCHR(named.st_mode) || S_ISFIFO(named.st_mode))) {
    // A device (or a link to one, as /dev/stdout is) takes the bytes as they come. The check
    // after opening keeps a name swapped for a plain file meanwhile from being written through.
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    struct stat opened {};
    if (fd < 0 || ::fstat(fd, &opened) != 0 || !(S_ISCHR(opened.st_mode) || S_ISFIFO(opened.st_mode))) {
      const int err = fd < 0 ? errno : EEXIST;
      if (fd >= 0) ::close(fd);
      f.fail(target.string(), err);
      return f;
    }
    f.fd_ = fd;
    f.in_place_ = true;
    f.working_ = target;
    return f;
  }
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  // mkostemp creates the name exclusively (O_CREAT | O_EXCL), so a link planted at any name it
  // could pick is never followed.
  std::string stem = "." + target.filename().string();
  if (stem.size() > NAME_MAX_BYTES - 7) stem.resize(NAME_MAX_BYTES - 7);
  std::string working = (dir / (stem + ".XXXXXX")).string();
  const int fd = ::mkostemp(working.data(), O_CLOEXEC);
  if (fd < 0) {
    f.fail(dir.string(), errno);
    return f;
  }
  // The new file keeps an existing file's permissions, or gets those of a new file.
  ::fchmod(fd, exists && S_ISREG(st.st_mode) ? (st.st_mode & 0777) : new_file_mode());
  f.fd_ = fd;
  f.working_ = working;
  return f;
}

bool SafeFile::put(const void* data, std::size_t size, bool may_retry) {
  QF_INVARIANT(!closed_, "a file is not written once it has been committed or discarded");
  if (fd_ < 0 || failed_) return false;
  const char* p = static_cast<const char*>(data);
  std::size_t allowed = size;
  if (faults_.disk_full_after >= 0)
    allowed = static_cast<std::size_t>(std::clamp<std::int64_t>(faults_.disk_full_after - written_, 0,
                                                                static_cast<std::int64_t>(size)));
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
  if (done == size) return true;
  fail(working_.string(), err ? err : ENOSPC);
  // Nothing of it was taken: the file is whole as far as it goes, and the write may be tried again.
  if (done == 0 && may_retry) failed_ = false;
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

SafeFile SafeFile::append(const fs::path& target, const WriteFaults& faults) {
  SafeFile f = create(target, faults);
  if (!f || f.in_place_) return f;
  const int in = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return f;  // nothing there yet (or a link, which is replaced, not followed)
  struct stat st {};
  if (::fstat(in, &st) == 0 && S_ISREG(st.st_mode)) {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(in, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        // An old file that cannot be read must not be replaced by its tail.
        f.fail(target.string(), errno);
        break;
      }
      if (n == 0 || !f.write(buffer, static_cast<std::size_t>(n))) break;
    }
  }
  ::close(in);
  if (f.written_ < st.st_size) f.failed_ = true;
  if (f.failed_) f.discard();
  return f;
}

bool SafeFile::commit() {
  if (fd_ < 0) return false;
  if (failed_) {
    const std::string why = error_;
    discard();
    error_ = why;
    return false;
  }
  const int fd = fd_;
  fd_ = -1;
  closed_ = true;
  if (in_place_) {
    if (::close(fd) != 0 || faults_.close_fails) return fail(target_.string(), faults_.close_fails ? EIO : errno);
    return true;
  }
  int err = 0;
  std::string step;
  const bool sync_now = durability_ == Durability::at_commit;
  if ((sync_now && ::fsync(fd) != 0) || faults_.fsync_fails) {
    err = faults_.fsync_fails ? EIO : errno;
    step = working_.string();
  }
  if (::close(fd) != 0 || faults_.close_fails) {
    if (!err) err = faults_.close_fails ? EIO : errno;
    if (step.empty()) step = working_.string();
  }
  if (!err && (faults_.rename_fails || ::rename(working_.c_str(), target_.c_str()) != 0)) {
    err = faults_.rename_fails ? EACCES : errno;
    step = target_.string();
  }
  if (err) {
    ::unlink(working_.c_str());
    working_.clear();
    return fail(step, err);
  }
  working_.clear();
  if (!sync_now) return true;
  // The rename is durable only once the folder's entry is on the disk too. A file system that
  // cannot sync a folder keeps its entries as it keeps them.
  fs::path dir = target_.parent_path();
  if (dir.empty()) dir = ".";
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    const bool synced = ::fsync(dfd) == 0 || errno == EINVAL;
    const int sync_err = errno;
    ::close(dfd);
    if (!synced) return fail(dir.string(), sync_err);
  }
  return true;
}

void SafeFile::discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    closed_ = true;
  }
  fd_ = -1;
  if (!in_place_ && !working_.empty()) ::unlink(working_.c_str());
  working_.clear();
}

bool write_file_whole(const fs::path& target, std::string_view bytes, std::string& error, const WriteFaults& faults) {
  SafeFile f = SafeFile::create(target, faults);
  if (f && f.write(bytes) && f.commit()) return true;
  error = f.error();
  return false;
}

}  // namespace qf::platform
