#include "platform/host/host_output_folder.h"

#include "platform/safe_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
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

class HostOutputFolder : public OutputFolder {
 public:
  HostOutputFolder(fs::path root, OutputShape shape) : root_(std::move(root)), shape_(shape) {}

  std::unique_ptr<OutputFile> create(std::string_view name, std::string& error) override {
    if (!is_output_name(name) || (shape_ == OutputShape::one_file) != name.empty()) {
      error = "refused to write '" + std::string(name) + "'";
      return nullptr;
    }
    const fs::path target = name.empty() ? root_ : root_ / fs::path(std::string(name));
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
      error = "cannot make " + folder.string() + ": " + ec.message();
      return nullptr;
    }
    SafeFile file = SafeFile::create(target, {}, Durability::by_caller);
    if (!file) {
      error = "cannot write " + target.string() + ": " + why(file.error_number() != 0 ? file.error_number() : EIO);
      return nullptr;
    }
    return std::make_unique<HostOutputFile>(std::move(file), target);
  }

  bool finish(std::string& error) override {
    const fs::path folder = shape_ == OutputShape::folder ? root_ : root_.has_parent_path() ? root_.parent_path() : fs::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool ok = fd >= 0 && syncfs(fd) == 0;
    const int e = errno;
    if (fd >= 0) ::close(fd);
    if (!ok) error = "cannot write " + root_.string() + " to the disk: " + why(e);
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
  fs::path root_;
  OutputShape shape_;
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
    if (ec) {
      error = "cannot make " + out.string() + ": " + ec.message();
      return nullptr;
    }
  } else {
    if (fs::is_directory(status)) {
      error = out.string() + " is a folder";
      return nullptr;
    }
    if (out.has_parent_path() && !fs::is_directory(out.parent_path(), ec)) {
      error = "no folder " + out.parent_path().string();
      return nullptr;
    }
  }
  return std::make_unique<HostOutputFolder>(out, shape);
}

}  // namespace qf::platform
