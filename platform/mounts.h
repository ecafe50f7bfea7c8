// The mount table of this process, as /proc/self/mountinfo gives it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace twinsift::platform {

struct MountEntry {
  std::uint64_t device = 0;  // as stat's st_dev gives it
  PathString mount_point;    // with the table's octal escapes (\040 for a space) undone
  std::string type;          // "ext4", "tmpfs", "fuse.gvfsd-fuse", ...
};

// One line of mountinfo; nullopt for a line that does not read as one.
std::optional<MountEntry> ParseMountInfoLine(std::string_view line);

// Every mount; empty when the table cannot be read.
std::vector<MountEntry> ReadMountTable();

// Whether the kernel itself keeps the change times of a file system of this type, so that no
// program can set one back: the local disk file systems and tmpfs. Not FUSE, NFS, CIFS, 9p and
// the like, whose server makes up the times it reports, nor any type not known.
bool KernelKeepsChangeTimes(std::string_view type);

// The devices of a mount table whose change times the kernel keeps. A device the table did not
// list (mounted later, or a btrfs subvolume inside a mounted one) is not among them.
class ChangeTimeKeepers {
 public:
  explicit ChangeTimeKeepers(const std::vector<MountEntry>& table);
  bool Keeps(std::uint64_t device) const;

 private:
  std::vector<std::uint64_t> devices_;  // sorted
};

}  // namespace twinsift::platform
