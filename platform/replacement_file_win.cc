/*
 * Carries out the replacement calls with Win32 functions, reporting failures as errno-based error
 * codes. CreateUniqueFile yields the handle that the write, flush and close calls take, while
 * RenameOver works on names once that handle is closed.
 */
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/file_operations.h"
#include "platform/replacement_calls.h"
#include "platform/win_errors.h"

namespace twinsift::platform::internal {

namespace {

HANDLE AsHandle(FileHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

// Windows has no streams among file names to write into: every target is replaced.
OutputPlan PlanOutput(const PathString& requested) {
  OutputPlan plan;
  plan.target = requested;
  return plan;
}

std::error_code CreateUniqueFile(const PathString& prefix, unsigned /*mode*/, PathString* name,
                                 FileHandle* handle) {
  // Starting at EEXIST enters the loop; any other error ends it at once, and 100 taken names
  // return EEXIST.
  int error = EEXIST;
  for (unsigned attempt = 0; error == EEXIST && attempt < 100; ++attempt) {
    *name = prefix + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(attempt);
    // CREATE_NEW fails on an existing name, so testing and claiming it are one step.
    HANDLE h = ::CreateFileW(Wide(*name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      *handle = reinterpret_cast<FileHandle>(h);
      return {};
    }
    error = LastErrno();
  }
  return ErrnoCode(error);
}

std::error_code WriteAllTo(FileHandle handle, std::string_view bytes) {
  while (!bytes.empty()) {
    // WriteFile takes a 32-bit count, so 2.5 GiB goes out as 1, 1 and 0.5 GiB; advancing by
    // written also covers a short write.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(AsHandle(handle), bytes.data(), want, &written, nullptr)) {
      return ErrnoCode(LastErrno());
    }
    bytes.remove_prefix(written);
  }
  return {};
}

std::error_code FlushToDisk(FileHandle handle) {
  return ::FlushFileBuffers(AsHandle(handle)) ? std::error_code() : ErrnoCode(LastErrno());
}

std::error_code Close(FileHandle handle) {
  return ::CloseHandle(AsHandle(handle)) ? std::error_code() : ErrnoCode(LastErrno());
}

// Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy;
// write-through waits until the move has reached the disk.
std::error_code RenameOver(const PathString& from, const PathString& to) {
  if (::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return {};
  }
  return ErrnoCode(LastErrno());
}

}  // namespace twinsift::platform::internal
