#include "platform/host/host_output_folder.h"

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

class HostOutputFile : public OutputFile {
 public:
  HostOutputFile(std::FILE* f, fs::path working, fs::path target)
      : file_(f), working_(std::move(working)), target_(std::move(target)) {}
  ~HostOutputFile() override {
    if (file_) {
      std::fclose(file_);
      std::error_code ec;
      fs::remove(working_, ec);
    }
  }
  HostOutputFile(const HostOutputFile&) = delete;
  HostOutputFile& operator=(const HostOutputFile&) = delete;

  bool write(const void* data, std::size_t size) override {
    if (size == 0) return !failed_;
    if (std::fwrite(data, 1, size, file_) != size) failed_ = errno != 0 ? errno : EIO;
    return !failed_;
  }
  bool seek(std::int64_t position) override {
    if (position < 0 || position > length()) return false;
    return fseeko(file_, static_cast<off_t>(position), SEEK_SET) == 0;
  }
  std::int64_t tell() override { return static_cast<std::int64_t>(ftello(file_)); }
  std::int64_t length() override {
    const off_t here = ftello(file_);
    if (fseeko(file_, 0, SEEK_END) != 0) return -1;
    const off_t end = ftello(file_);
    fseeko(file_, here, SEEK_SET);
    return static_cast<std::int64_t>(end);
  }
  std::size_t read(void* into, std::size_t size) override {
    // A read right after a write needs a positioning call between them.
    fseeko(file_, ftello(file_), SEEK_SET);
    return std::fread(into, 1, size, file_);
  }

  // Flushes the file and moves it to its name (the folder syncs them all at its end).
  bool finish(std::string& error) {
    bool ok = !failed_ && std::fflush(file_) == 0;
    if (!ok && !failed_) failed_ = errno;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (ok && std::rename(working_.c_str(), target_.c_str()) != 0) {
      failed_ = errno;
      ok = false;
    }
    if (!ok) {
      error = "cannot write " + target_.string() + ": " + why(failed_ != 0 ? failed_ : EIO);
      std::error_code ec;
      fs::remove(working_, ec);
    }
    return ok;
  }

 private:
  std::FILE* file_;
  fs::path working_, target_;
  int failed_ = 0;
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
    // The working file is new (O_EXCL): never one that a link in the folder points elsewhere.
    const fs::path working = folder / ("." + target.filename().string() + ".part");
    fs::remove(working, ec);
    const int fd = ::open(working.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    std::FILE* f = fd >= 0 ? fdopen(fd, "w+b") : nullptr;
    if (!f) {
      error = "cannot write " + target.string() + ": " + why(errno);
      if (fd >= 0) ::close(fd);
      return nullptr;
    }
    return std::make_unique<HostOutputFile>(f, working, target);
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
