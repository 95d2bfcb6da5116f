#include "platform/dos_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace qf::platform {

long HostFile::read(void* buffer, long count) {
  if (!file_ || count < 0) return -1;
  const std::size_t n = std::fread(buffer, 1, static_cast<std::size_t>(count), file_);
  if (n == 0 && std::ferror(file_)) return -1;
  return static_cast<long>(n);
}

// Read where the bytes lie: one system call, no seek.
long HostFile::read_at(std::uint64_t offset, void* buffer, long count) {
  if (!file_ || count < 0) return -1;
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return 0;
  const int fd = fileno(file_);
  auto* out = static_cast<char*>(buffer);
  long done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd, out + done, static_cast<std::size_t>(count - done),
                              static_cast<off_t>(offset + static_cast<std::uint64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return done > 0 ? done : -1;
    if (n == 0) break;
    done += n;
  }
  return done;
}

long HostFile::write(const void* buffer, long count) {
  if (!file_ || count < 0) return -1;
  const std::size_t n = std::fwrite(buffer, 1, static_cast<std::size_t>(count), file_);
  if (std::fflush(file_) != 0) return -1;  // a full disk shows here, not at close
  return static_cast<long>(n);
}

long HostFile::seek(long offset, SeekOrigin origin) {
  if (!file_) return -1;
  const int whence = origin == SeekOrigin::set ? SEEK_SET : origin == SeekOrigin::current ? SEEK_CUR : SEEK_END;
  if (std::fseek(file_, offset, whence) != 0) return -1;
  return std::ftell(file_);
}

long HostFile::length() {
  if (!file_) return -1;
  const long here = std::ftell(file_);
  if (std::fseek(file_, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(file_);
  std::fseek(file_, here, SEEK_SET);
  return size;
}

// The kernel is told; a file it cannot advise on (a pipe) is read as before.
void HostFile::expect_scattered_reads() {
  if (file_) (void)::posix_fadvise(fileno(file_), 0, 0, POSIX_FADV_RANDOM);
}

void HostFile::will_need(std::uint64_t offset, std::uint64_t count) {
  constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  if (!file_ || count == 0 || offset > most || count > most - offset) return;
  (void)::posix_fadvise(fileno(file_), static_cast<off_t>(offset), static_cast<off_t>(count), POSIX_FADV_WILLNEED);
}

int HostFile::close() {
  if (!file_) return 0;
  std::FILE* f = file_;
  file_ = nullptr;
  return std::fclose(f) == 0 ? 0 : -1;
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
