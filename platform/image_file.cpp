/*
 * Reads byte ranges of a regular file through a descriptor that the object owns until its
 * destructor closes it. The size is taken once, when the descriptor is adopted, and bounds each
 * read after that. An ISO image is a thin layer on top, which turns sector numbers into byte
 * offsets and keeps the file open as long as the track lives.
 */
#include "platform/image_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qf::platform {

std::unique_ptr<ImageFile> ImageFile::open(const std::filesystem::path& path, const std::string& name,
                                           std::string& error) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer. The kind of file
  // is then taken from the open descriptor, so it cannot change between a check and the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = errno == ENOENT ? name + " was not found" : name + " cannot be read (" + std::strerror(errno) + ")";
    return nullptr;
  }
  return adopt(fd, name, error);
}

std::unique_ptr<ImageFile> ImageFile::adopt(int fd, const std::string& name, std::string& error) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
    ::close(fd);
    error = name + " is not a regular file";
    return nullptr;
  }
  return std::unique_ptr<ImageFile>(new ImageFile(fd, static_cast<std::uint64_t>(st.st_size), name));
}

ImageFile::~ImageFile() { ::close(fd_); }

bool ImageFile::read(std::uint64_t offset, std::size_t count, char* into) {
  // Subtracting avoids the overflow that offset + count could have. With 100 bytes, offset 90 and
  // count 11, 11 > 10 is refused.
  if (offset > size_ || count > size_ - offset) return false;
  while (count > 0) {
    // pread may return fewer bytes than asked for, so the loop goes on from where it stopped.
    const ssize_t n = ::pread(fd_, into, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // an error, or a file cut short since it was opened
    into += n;
    offset += static_cast<std::uint64_t>(n);
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

namespace {

class IsoFileTrack : public SectorSource {
 public:
  // A partial last sector is not counted: 5000 bytes make two sectors of 2048.
  explicit IsoFileTrack(std::unique_ptr<ImageFile> file)
      : file_(std::move(file)),
        end_(static_cast<std::uint32_t>(
            std::min<std::uint64_t>(file_->size() / DATA_SECTOR, std::numeric_limits<std::uint32_t>::max()))) {}
  std::uint32_t first() const override { return 0; }
  std::uint32_t end() const override { return end_; }
  bool read(std::uint32_t sector, std::uint32_t count, char* into) override {
    if (sector >= end_ || count > end_ - sector) return false;
    // Widened before multiplying: sector 2097152 starts at byte 4294967296, which 32 bits would
    // wrap to 0.
    return file_->read(std::uint64_t{sector} * DATA_SECTOR, std::size_t{count} * DATA_SECTOR, into);
  }
  std::string name() const override { return file_->name(); }

 private:
  // Must stay declared before end_, whose initialiser reads the size through it.
  std::unique_ptr<ImageFile> file_;
  std::uint32_t end_;
};

}  // namespace

std::unique_ptr<SectorSource> open_iso_file(const std::filesystem::path& path, std::string& error) {
  auto file = ImageFile::open(path, path.filename().string(), error);
  if (!file) return nullptr;
  return std::make_unique<IsoFileTrack>(std::move(file));
}

}  // namespace qf::platform
