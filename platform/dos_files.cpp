#include "platform/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace qf::platform {

// A descriptor opened by its name alone may name a folder or a device: it is read in order only
// when it is a regular file (a positioned read of a folder or a pipe fails by itself).
std::FILE* HostFile::stream() {
  if (!file_ && fd_ >= 0) {
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) file_ = ::fdopen(fd_, "rb");
    if (!file_) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  return file_;
}

long HostFile::read(void* buffer, long count) {
  std::FILE* f = stream();
  if (!f || count < 0) return -1;
  const std::size_t n = std::fread(buffer, 1, static_cast<std::size_t>(count), f);
  if (n == 0 && std::ferror(f)) return -1;
  return static_cast<long>(n);
}

// Read where the bytes lie: one system call, no seek. The file is a regular one, whose read
// comes up short only at its end: no second call is made to be told so.
long HostFile::read_at(std::uint64_t offset, void* buffer, long count) {
  if (fd_ < 0 || count < 0) return -1;
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return 0;
  const int fd = fd_;
  auto* out = static_cast<char*>(buffer);
  long done = 0;
  while (done < count) {
    const auto want = static_cast<std::size_t>(count - done);
    const ssize_t n = ::pread(fd, out + done, want, static_cast<off_t>(offset + static_cast<std::uint64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return done > 0 ? done : -1;
    done += n;
    if (static_cast<std::size_t>(n) < want) break;
  }
  return done;
}

long HostFile::write(const void* buffer, long count) {
  std::FILE* f = stream();
  if (!f || count < 0) return -1;
  const std::size_t n = std::fwrite(buffer, 1, static_cast<std::size_t>(count), f);
  if (std::fflush(f) != 0) return -1;  // a full disk shows here, not at close
  return static_cast<long>(n);
}

long HostFile::seek(long offset, SeekOrigin origin) {
  std::FILE* f = stream();
  if (!f) return -1;
  const int whence = origin == SeekOrigin::set ? SEEK_SET : origin == SeekOrigin::current ? SEEK_CUR : SEEK_END;
  if (std::fseek(f, offset, whence) != 0) return -1;
  return std::ftell(f);
}

long HostFile::length() {
  // A file read by position alone has no stream: its size is asked of the host in one call,
  // where making a stream and seeking to its end would read the file's first bytes as well
  // (a wait for the disc before anything of the file is wanted).
  if (!file_ && fd_ >= 0) {
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode))
      return st.st_size > std::numeric_limits<long>::max() ? -1 : static_cast<long>(st.st_size);
  }
  std::FILE* f = stream();
  if (!f) return -1;
  const long here = std::ftell(f);
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(f);
  std::fseek(f, here, SEEK_SET);
  return size;
}

// The kernel is told; a file it cannot advise on (a pipe) is read as before.
void HostFile::expect_scattered_reads() {
  if (fd_ >= 0) (void)::posix_fadvise(fd_, 0, 0, POSIX_FADV_RANDOM);
}

void HostFile::will_need(std::uint64_t offset, std::uint64_t count) {
  constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  if (fd_ < 0 || count == 0 || offset > most || count > most - offset) return;
  (void)::posix_fadvise(fd_, static_cast<off_t>(offset), static_cast<off_t>(count), POSIX_FADV_WILLNEED);
}

int HostFile::close() {
  std::FILE* f = file_;
  const int fd = fd_;
  file_ = nullptr;
  fd_ = -1;
  if (f) return std::fclose(f) == 0 ? 0 : -1;
  return fd >= 0 ? ::close(fd) : 0;
}

long DiscImageFile::read(void* buffer, long count) {
  if (count < 0) return -1;
  const long n = disc_->read(entry_, position_, static_cast<char*>(buffer), count);
  if (n > 0) position_ += static_cast<std::uint64_t>(n);
  return n;
}

// Read by its span anyway.
long DiscImageFile::read_at(std::uint64_t offset, void* buffer, long count) {
  if (count < 0) return -1;
  return disc_->read(entry_, offset, static_cast<char*>(buffer), count);
}

// As for a host file: anywhere from the start on, past the end too (where reads find nothing).
long DiscImageFile::seek(long offset, SeekOrigin origin) {
  const long size = static_cast<long>(entry_.size);
  const long from = origin == SeekOrigin::set ? 0 : origin == SeekOrigin::current ? static_cast<long>(position_) : size;
  if ((offset < 0 && -offset > from) || (offset > 0 && offset > std::numeric_limits<long>::max() - from)) return -1;
  position_ = static_cast<std::uint64_t>(from + offset);
  return from + offset;
}

long WholeFile::write(const void* buffer, long count) {
  if (count < 0) return -1;
  const std::int64_t before = file_.bytes_written();
  file_.write(buffer, static_cast<std::size_t>(count));
  const long n = static_cast<long>(file_.bytes_written() - before);
  return n == 0 && count > 0 ? -1 : n;
}

}  // namespace qf::platform
