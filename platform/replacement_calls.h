// The system calls a replacement file is made of (platform/replacement_file.cc holds how they
// are put together, for both systems).
#pragma once

#include <string>
#include <string_view>
#include <system_error>

#include "platform/file_system.h"
#include "platform/replacement_file.h"

namespace twinsift::platform::internal {

using FileHandle = ReplacementFile::Handle;
inline constexpr FileHandle kNoHandle = ReplacementFile::kNoHandle;

// Where the output asked for goes.
struct OutputPlan {
  // Not kNoHandle: a stream that is written into as it is, never replaced.
  FileHandle stream = kNoHandle;
  // Otherwise the file to replace (links followed to the end), and the mode its replacement
  // gets where the system has modes.
  PathString target;
  unsigned mode = 0;
  int error = 0;        // the name could not be looked at or the stream not opened
  std::string refusal;  // a kind of file that is never written: why
};
OutputPlan PlanOutput(const PathString& requested);

// A new file whose name is prefix and something unique, open for writing.
std::error_code CreateUniqueFile(const PathString& prefix, unsigned mode, PathString* name,
                                 FileHandle* handle);
std::error_code WriteAllTo(FileHandle handle, std::string_view bytes);
std::error_code FlushToDisk(FileHandle handle);
// Closes; a failed close can be a delayed write error.
std::error_code Close(FileHandle handle);
// Renames from over to, replacing what is there.
std::error_code RenameOver(const PathString& from, const PathString& to);

}  // namespace twinsift::platform::internal
