// Small file helpers shared inside the platform layer: the file operations, the trash and the
// hash key file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>

#include "platform/file_system.h"

namespace twinsift::platform::internal {

// 0 on success, otherwise an errno value (EEXIST when the new name is taken).
int RenameNoReplace(const PathString& from, const PathString& to);
// The same relative to open folders (AT_FDCWD for whole paths).
int RenameNoReplaceAt(int from_folder, const PathString& from, int to_folder, const PathString& to);

// mkdir -p with private (0700) new folders; 0 or an errno value (ENOTDIR when a file is in the
// way).
int MakePrivateFolders(const PathString& folder);

// Writes all of bytes, going on after short writes and interruptions; 0 or an errno value.
int WriteAll(int fd, std::string_view bytes);

// Copies all of in's bytes from its start into the fresh file out, then in's mode and times,
// and makes them durable; 0 or an errno value.
int CopyOpenFile(int in, int out);

// copy_file_range(2) of up to length bytes from the current offset of in to that of out. Tests
// put a stand-in here that refuses or fails the way some kernels and file systems do.
using CopyRangeCall = ssize_t (*)(int in, int out, std::size_t length);
extern CopyRangeCall copy_range;

}  // namespace twinsift::platform::internal
