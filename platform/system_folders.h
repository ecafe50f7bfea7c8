// The operating system's own folders, which "Protect System Folder" keeps out of a search.
#pragma once

#include <vector>

#include "platform/file_system.h"

namespace twinsift::platform {

// Those of /bin /boot /dev /etc /lib /lib32 /lib64 /libx32 /proc /run /sbin /sys /usr that exist.
std::vector<PathString> SystemFolders();

// True when one of the folders is a whole-component prefix of path ("/usr" contains "/usr" and
// "/usr/lib", not "/usrdata"). A trailing delimiter on either side does not matter.
bool SystemFolderContains(const std::vector<PathString>& folders, const PathString& path);

}  // namespace twinsift::platform
