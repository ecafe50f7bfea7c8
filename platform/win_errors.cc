/*
 * Translates Win32 error codes into errno values, and Windows tick counts into seconds and
 * nanoseconds since 1970. Both functions are plain conversions that keep no state.
 */
#include "platform/win_errors.h"

#include <cerrno>

namespace twinsift::platform::internal {

// Several Windows codes share one errno, so the exact cause cannot be recovered from the result.
int ErrnoFromWin32(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS:
      return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_PRIVILEGE_NOT_HELD:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
      return ENOTSUP;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_BUSY:
    case ERROR_CURRENT_DIRECTORY:
      return EBUSY;
    case ERROR_CANCELLED:
      return ECANCELED;
    case ERROR_TOO_MANY_LINKS:
      return EMLINK;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    default:
      // A code without a case of its own still counts as a failure, never as 0.
      return EIO;
  }
}

FileTime FileTimeFromTicks(std::int64_t ticks) {
  constexpr std::int64_t kTicksPerSecond = 10'000'000;
  constexpr std::int64_t kSeconds1601To1970 = 11'644'473'600;
  std::int64_t seconds = ticks / kTicksPerSecond;
  std::int64_t rest = ticks % kTicksPerSecond;
  // Division truncates toward zero, so a negative remainder borrows a second to keep the fraction
  // positive: -1 tick becomes second -1 with rest 9,999,999, which gives 999,999,900 nanoseconds.
  if (rest < 0) {
    rest += kTicksPerSecond;
    --seconds;
  }
  return {seconds - kSeconds1601To1970, static_cast<std::int32_t>(rest * 100)};
}

}  // namespace twinsift::platform::internal
