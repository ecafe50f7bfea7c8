// A rename that never replaces an existing name, shared by the file operations and the trash.
#pragma once

#include "platform/file_system.h"

namespace twinsift::platform::internal {

// 0 on success, otherwise an errno value (EEXIST when the new name is taken).
int RenameNoReplace(const PathString& from, const PathString& to);

}  // namespace twinsift::platform::internal
