#include "platform/mounts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace twinsift::platform {
namespace {

TEST(Mounts, LinesOfTheTableAreRead) {
  const struct {
    const char* line;
    bool ok;
    unsigned major, minor;
    const char* mount_point;
    const char* type;
  } cases[] = {
      {"22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n", true, 8, 1, "/", "ext4"},
      // No optional fields before the separator, and several of them.
      {"30 22 0:26 / /tmp rw - tmpfs tmpfs rw", true, 0, 26, "/tmp", "tmpfs"},
      {"31 22 0:27 / /mnt/a rw shared:5 master:2 propagate_from:1 - xfs /dev/loop0 rw", true, 0,
       27, "/mnt/a", "xfs"},
      // A space and a tab in the mount point are written as octal escapes.
      {"40 22 0:50 / /media/My\\040Disk\\011x rw - fuse.gvfsd-fuse gvfsd rw", true, 0, 50,
       "/media/My Disk\tx", "fuse.gvfsd-fuse"},
      {"41 22 0:51 / /odd\\04 rw - ext4 /dev/x rw", true, 0, 51, "/odd\\04", "ext4"},
      {"", false, 0, 0, "", ""},
      {"22 1 8:1 / / rw shared:1 ext4 /dev/sda1 rw", false, 0, 0, "", ""},  // no separator
      {"22 1 8-1 / / rw - ext4 /dev/sda1 rw", false, 0, 0, "", ""},
      {"22 1 8:1 / / rw -", false, 0, 0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto entry = ParseMountInfoLine(c.line);
    ASSERT_EQ(entry.has_value(), c.ok);
    if (!entry) continue;
    EXPECT_EQ(entry->device, makedev(c.major, c.minor));
    EXPECT_EQ(entry->mount_point, c.mount_point);
    EXPECT_EQ(entry->type, c.type);
  }
}

// The root folder's file system is mounted somewhere, under the device stat gives it.
TEST(Mounts, TheRootFileSystemIsInTheTable) {
  struct stat root {};
  ASSERT_EQ(::stat("/", &root), 0);
  bool found = false;
  for (const MountEntry& mount : ReadMountTable()) found = found || mount.device == root.st_dev;
  EXPECT_TRUE(found);
}

// Only a file system whose change times the kernel keeps can vouch that a file is unchanged.
TEST(Mounts, ChangeTimesAreTrustedOnlyWhereTheKernelKeepsThem) {
  const struct {
    const char* type;
    bool kept;
  } cases[] = {
      {"ext4", true},       {"ext3", true},       {"xfs", true},       {"btrfs", true},
      {"f2fs", true},       {"zfs", true},        {"tmpfs", true},     {"overlay", true},
      {"fuse", false},      {"fuseblk", false},   {"fuse.sshfs", false}, {"fuse.bindfs", false},
      {"nfs", false},       {"nfs4", false},      {"cifs", false},     {"smb3", false},
      {"9p", false},        {"virtiofs", false},  {"ceph", false},     {"afs", false},
      {"vfat", false},      {"exfat", false},     {"ntfs3", false},    {"", false},
      {"ext4 ", false},     {"EXT4", false},
  };
  std::vector<MountEntry> table;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(KernelKeepsChangeTimes(c.type), c.kept);
    table.push_back({table.size() + 100, "/mnt/" + std::to_string(table.size()), c.type});
  }
  const ChangeTimeKeepers keepers(table);
  for (std::size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(table[i].type);
    EXPECT_EQ(keepers.Keeps(table[i].device), cases[i].kept);
  }
  EXPECT_FALSE(keepers.Keeps(99)) << "a device the table does not list";
}

}  // namespace
}  // namespace twinsift::platform
