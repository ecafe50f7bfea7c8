// Small file helpers shared inside the platform layer: the file operations, the trash and the
// hash key file.
#pragma once

#include <string_view>

#include "platform/file_system.h"

namespace twinsift::platform::internal {

// 0 on success, otherwise an errno value (EEXIST when the new name is taken).
int RenameNoReplace(const PathString& from, const PathString& to);

// mkdir -p with private (0700) new folders; 0 or an errno value (ENOTDIR when a file is in the
// way).
int MakePrivateFolders(const PathString& folder);

// Writes all of bytes, going on after short writes and interruptions; 0 or an errno value.
int WriteAll(int fd, std::string_view bytes);

}  // namespace twinsift::platform::internal
