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

}  // namespace twinsift::platform
