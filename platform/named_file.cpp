#include "platform/named_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/stat.h>

namespace qf::platform {

namespace fs = std::filesystem;

namespace {

// Opens `path` when it is a regular file. It is looked at before it is opened, so that a FIFO
// or a device is never opened at all; the open file is then checked again, in case it was
// replaced in between.
std::shared_ptr<ImageFile> open_regular(const fs::path& path, const std::string& shown, const std::string& named_by,
                                        std::string& error) {
  const std::string by = named_by.empty() ? "" : ", named by " + named_by + ",";
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = errno == ENOENT || errno == ENOTDIR ? shown + by + " was not found"
                                                : shown + by + " cannot be read (" + std::strerror(errno) + ")";
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    error = shown + " is not a regular file";
    return nullptr;
  }
  return ImageFile::open(path, shown, error);
}

// The host path of a file `naming` names: relative to its folder and inside it. Tables made on
// DOS and Windows write "\" between folders.
std::optional<fs::path> named_path(const fs::path& naming, const std::string& name, std::string& error) {
  std::string written = name;
  std::replace(written.begin(), written.end(), '\\', '/');
  const fs::path relative(written);
  bool leaves = relative.is_absolute() || relative.has_root_name() || written.empty();
  for (const fs::path& part : relative) leaves = leaves || part == "..";
  if (leaves) {
    error = naming.filename().string() + ": the file " + name + " does not lie in the cue sheet's folder";
    return std::nullopt;
  }
  return naming.parent_path() / relative;
}

}  // namespace

std::shared_ptr<ImageFile> open_named_file(const fs::path& naming, const std::string& name, std::string& error) {
  const std::optional<fs::path> path = named_path(naming, name, error);
  if (!path) return nullptr;
  return open_regular(*path, name, naming.filename().string(), error);
}

std::shared_ptr<ImageFile> open_regular_file(const fs::path& path, const std::string& shown, std::string& error) {
  return open_regular(path, shown, "", error);
}

}  // namespace qf::platform
