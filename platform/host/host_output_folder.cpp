#include "platform/host/host_output_folder.h"

#include "platform/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <system_error>

namespace qf::platform {
namespace {

namespace fs = std::filesystem;

std::string why(int error_number) { return std::strerror(error_number); }

// A file of the output, written through the program's one writer; the folder syncs them all
// once at its end rather than each at its commit.
class HostOutputFile : public OutputFile {
 public:
  HostOutputFile(SafeFile file, fs::path target) : file_(std::move(file)), target_(std::move(target)) {}

  bool write(const void* data, std::size_t size) override { return size == 0 ? !file_.failed() : file_.write(data, size); }
  bool seek(std::int64_t position) override { return file_.seek(position); }
  std::int64_t tell() override { return file_.tell(); }
  std::int64_t length() override { return file_.length(); }
  std::size_t read(void* into, std::size_t size) override { return file_.read(into, size); }

  // Moves the file to its name; on failure nothing of it is left.
  bool finish(std::string& error) {
    if (file_.commit()) return true;
    error = "cannot write " + target_.string() + ": " + why(file_.error_number() != 0 ? file_.error_number() : EIO);
    return false;
  }

 private:
  SafeFile file_;
  fs::path target_;
};

// What an export finds in OUT is removed or replaced, never followed: every folder on the way
// to a file is opened from the one above it without following a link, and a link (or a file)
// where a folder of the output goes is replaced by a folder of its own. So nothing is written
// outside OUT, whatever was planted in it.
class HostOutputFolder : public OutputFolder {
 public:
  HostOutputFolder(int root_fd, fs::path root, OutputShape shape) : root_fd_(root_fd), root_(std::move(root)), shape_(shape) {}
  ~HostOutputFolder() override {
    for (const auto& [name, fd] : folders_) ::close(fd);
    ::close(root_fd_);
  }
  HostOutputFolder(const HostOutputFolder&) = delete;
  HostOutputFolder& operator=(const HostOutputFolder&) = delete;

  std::unique_ptr<OutputFile> create(std::string_view name, std::string& error) override {
    if (!is_output_name(name) || (shape_ == OutputShape::one_file) != name.empty()) {
      error = "refused to write '" + std::string(name) + "'";
      return nullptr;
    }
    if (name.empty()) return file_in(root_fd_, root_.filename().string(), root_, error);
    const std::string path(name);
    const std::size_t slash = path.rfind('/');
    const int folder = slash == std::string::npos ? root_fd_ : folder_fd(path.substr(0, slash), error);
    if (folder < 0) return nullptr;
    return file_in(folder, path.substr(slash == std::string::npos ? 0 : slash + 1), root_ / path, error);
  }

  bool finish(std::string& error) override {
    const bool ok = syncfs(root_fd_) == 0;
    if (!ok) error = "cannot write " + root_.string() + " to the disk: " + why(errno);
    return ok;
  }

  bool commit(std::unique_ptr<OutputFile> file, std::string& error) override {
    auto* f = dynamic_cast<HostOutputFile*>(file.get());
    if (!f) {
      error = "not a file of this output";
      return false;
    }
    return f->finish(error);
  }

 private:
  std::unique_ptr<OutputFile> file_in(int folder, const std::string& name, const fs::path& target, std::string& error) {
    // An export is files: a FIFO or a device there is refused, not written.
    SafeFile file = SafeFile::create_in(folder, name, target, {}, Durability::by_caller, Devices::refused);
    if (!file) {
      error = "cannot write " + target.string() + ": " + file.error();
      return nullptr;
    }
    return std::make_unique<HostOutputFile>(std::move(file), target);
  }

  // The folder `path` below OUT ("a/b"), made where missing; -1 with a message.
  int folder_fd(const std::string& path, std::string& error) {
    if (auto it = folders_.find(path); it != folders_.end()) return it->second;
    const std::size_t slash = path.rfind('/');
    const int parent = slash == std::string::npos ? root_fd_ : folder_fd(path.substr(0, slash), error);
    if (parent < 0) return -1;
    const std::string part = path.substr(slash == std::string::npos ? 0 : slash + 1);
    int fd = ::openat(parent, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && (errno == ELOOP || errno == ENOTDIR)) {
      // A link, or a file, where the output's folder goes: it is replaced, never followed.
      ::unlinkat(parent, part.c_str(), 0);
    }
    if (fd < 0) {
      if (::mkdirat(parent, part.c_str(), 0777) != 0 && errno != EEXIST) {
        error = "cannot make " + (root_ / path).string() + ": " + why(errno);
        return -1;
      }
      fd = ::openat(parent, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
      error = "cannot make " + (root_ / path).string() + ": " + why(errno);
      return -1;
    }
    folders_.emplace(path, fd);
    return fd;
  }

  int root_fd_;  // OUT's folder; for one file, the folder that holds it
  fs::path root_;
  OutputShape shape_;
  std::map<std::string, int> folders_;  // the folders below OUT opened so far
};

}  // namespace

std::unique_ptr<OutputFolder> open_host_output(const fs::path& out, OutputShape shape, bool force, std::string& error) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(out, ec);
  if (fs::exists(status) && !force) {
    error = out.string() + " exists already (--force writes over it)";
    return nullptr;
  }
  if (shape == OutputShape::folder) {
    if (fs::exists(status) && !fs::is_directory(status)) {
      error = out.string() + " is not a folder";
      return nullptr;
    }
    fs::create_directories(out, ec);
    const int fd = ec ? -1 : ::open(out.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      error = "cannot make " + out.string() + ": " + (ec ? ec.message() : why(errno));
      return nullptr;
    }
    return std::make_unique<HostOutputFolder>(fd, out, shape);
  }
  if (fs::is_directory(status)) {
    error = out.string() + " is a folder";
    return nullptr;
  }
  // An export is a file: one it could not rename into place (a FIFO, a socket, a device) would
  // take it as a stream, or not at all.
  if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_symlink(status)) {
    error = out.string() + " is not a file (" +
            (fs::is_fifo(status) ? "a FIFO" : fs::is_socket(status) ? "a socket" : "a device") +
            "): an export is written as a file";
    return nullptr;
  }
  const fs::path folder = out.has_parent_path() ? out.parent_path() : fs::path(".");
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = "no folder " + folder.string();
    return nullptr;
  }
  return std::make_unique<HostOutputFolder>(fd, out, shape);
}

}  // namespace qf::platform
