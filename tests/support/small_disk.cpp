/*
 * Mounts a size-limited tmpfs over a temporary folder and remembers whether that worked, so that
 * only a successful mount is undone.
 */
#include "tests/support/small_disk.h"

#include <string>
#include <sys/mount.h>

namespace qf::test {

SmallDisk::SmallDisk(std::size_t kilobytes) {
  const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0755";
  mounted_ = ::mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  // This runs before folder_ is destroyed, so the folder is no longer a mount point when it is
  // removed.
  if (mounted_) ::umount2(folder_.path().c_str(), MNT_DETACH);
}

}  // namespace qf::test
