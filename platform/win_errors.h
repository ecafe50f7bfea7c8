// Windows error codes as the errno values the rest of the program reports and tests for.
#pragma once

#include <windows.h>

#include <string>

#include "platform/file_system.h"
#include "platform/path_text.h"

namespace twinsift::platform::internal {

int ErrnoFromWin32(DWORD error);
inline int LastErrno() {
  return ErrnoFromWin32(::GetLastError());
}

inline std::wstring Wide(const PathString& path) {
  return SystemPath(path);
}

// 100-nanosecond ticks since 1601 (FILETIME, LARGE_INTEGER times) as a time since 1970.
FileTime FileTimeFromTicks(std::int64_t ticks);
inline FileTime FileTimeOf(const FILETIME& t) {
  return FileTimeFromTicks(static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime));
}

}  // namespace twinsift::platform::internal
