// The operating system's own folders, which "Protect System Folder" keeps out of a search, and
// the trash folders, which a search leaves out unless asked to search them.
#pragma once

#include <vector>

#include "platform/file_system.h"

namespace twinsift::platform {

// Those of /bin /boot /dev /etc /lib /lib32 /lib64 /libx32 /proc /run /sbin /sys /usr that exist.
std::vector<PathString> SystemFolders();

// True when one of the folders is a whole-component prefix of path ("/usr" contains "/usr" and
// "/usr/lib", not "/usrdata"). A trailing delimiter on either side does not matter.
bool SystemFolderContains(const std::vector<PathString>& folders, const PathString& path);

// The user's trash folders: $XDG_DATA_HOME/Trash (by default ~/.local/share/Trash), and at the
// top of each mounted file system .Trash-UID and .Trash/UID; on Windows, $Recycle.Bin at the
// root of each drive. A file in one is on its way out, not a copy to keep. The home trash comes
// also by its resolved path when links lead to it; the others need not exist.
std::vector<PathString> TrashFolders();

// Where the desktop trash of the user's home is, whether it exists yet or not; empty without a
// home folder.
PathString HomeTrashFolder();

}  // namespace twinsift::platform
