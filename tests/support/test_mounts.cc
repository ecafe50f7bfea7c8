/*
 * Mounts scratch file systems for tests: the base class makes the mount point and undoes the
 * mount, while each subclass tries its mount in the constructor and records either mounted_ or a
 * reason in why_.
 */
#include "test_mounts.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace twinsift::testing {

TestMount::TestMount(platform::PathString dir) : dir_(std::move(dir)) {
  std::filesystem::create_directories(dir_);
}

TestMount::~TestMount() {
  // A lazy unmount works even while something in the tree is still open, and it comes before the
  // image behind the mount is unlinked.
  if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  if (!image_.empty()) ::unlink(image_.c_str());
}

bool TestMount::Run(const std::string& command, const std::string& why_not) {
  if (std::system(command.c_str()) == 0) return true;
  why_ = why_not;
  return false;
}

XfsMount::XfsMount(const platform::PathString& base) : TestMount(base + "/xfs") {
  image_ = base + "/xfs.img";
  if (!Run("truncate -s 320M '" + image_ + "' && mkfs.xfs -q -m reflink=1 '" + image_ +
               "' >/dev/null 2>&1",
           "mkfs.xfs failed or is missing (xfsprogs)")) {
    return;
  }
  mounted_ = Run("mount -o loop '" + image_ + "' '" + dir_ + "' 2>/dev/null",
                 "mounting a loop device was refused here");
}

TmpfsMount::TmpfsMount(const platform::PathString& base) : TestMount(base + "/tmpfs") {
  mounted_ = ::mount("twinsift-test", dir_.c_str(), "tmpfs", 0, "size=64m") == 0;
  if (!mounted_) why_ = "mounting a tmpfs was refused here";
}

}  // namespace twinsift::testing
