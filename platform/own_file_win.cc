#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/own_file.h"
#include "platform/path_text.h"

namespace twinsift::platform {

// Windows keeps no device nodes or FIFOs among ordinary names; what is refused here is a
// reparse point (a symbolic link or junction) and a folder. Ownership is left to the profile
// folders' access lists.
NameCheck CheckOwnFile(const PathString& path) {
  NameCheck check;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(SystemPath(path).c_str(), GetFileExInfoStandard, &data)) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      check.holds = NameHolds::kOther;
      check.error = EACCES;
    }
    return check;
  }
  if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    check.holds = NameHolds::kOther;
    check.what = "a symbolic link";
  } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    check.holds = NameHolds::kOther;
    check.what = "a folder";
  } else {
    check.holds = NameHolds::kOwnFile;
    check.regular = true;
    check.private_mode = true;
  }
  return check;
}

std::string RefusalText(const PathString& path, const NameCheck& check) {
  if (check.error != 0) return PathText(path) + ": " + std::strerror(check.error);
  return PathText(path) + " is " + check.what + ", not a regular file of yours";
}

int OpenOwnFileForReading(const PathString& path, std::string* error) {
  const NameCheck check = CheckOwnFile(path);
  if (check.holds != NameHolds::kOwnFile) {
    *error = check.holds == NameHolds::kNothing ? PathText(path) + ": " + std::strerror(ENOENT)
                                                : RefusalText(path, check);
    return -1;
  }
  const int fd = ::_wopen(SystemPath(path).c_str(), _O_RDONLY | _O_BINARY);
  if (fd < 0) *error = PathText(path) + ": " + std::strerror(errno);
  return fd;
}

}  // namespace twinsift::platform
