#pragma once
// A small tmpfs mounted for a test, to meet a really full disk; mounted() is false where the
// test may not mount one (not root, no mount namespace), and the test falls back on the
// writer's planted faults.
#include <cstddef>
#include <filesystem>

#include "tests/support/temp_folder.h"

namespace qf::test {

class SmallDisk {
 public:
  explicit SmallDisk(std::size_t kilobytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::filesystem::path& path() const { return folder_.path(); }

 private:
  TempFolder folder_;
  bool mounted_ = false;
};

}  // namespace qf::test
