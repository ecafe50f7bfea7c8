#include "platform/system_folders.h"

#include <sys/stat.h>

namespace twinsift::platform {

std::vector<PathString> SystemFolders() {
  static const char* const kCandidates[] = {"/bin",   "/boot",  "/dev",    "/etc",  "/lib",
                                            "/lib32", "/lib64", "/libx32", "/proc", "/run",
                                            "/sbin",  "/sys",   "/usr"};
  std::vector<PathString> found;
  for (const char* candidate : kCandidates) {
    struct stat st;
    // A merged-/usr link such as /bin -> usr/bin still names a system folder.
    if (::stat(candidate, &st) == 0 && S_ISDIR(st.st_mode)) found.emplace_back(candidate);
  }
  return found;
}

bool SystemFolderContains(const std::vector<PathString>& folders, const PathString& path) {
  for (PathString folder : folders) {
    while (folder.size() > 1 && folder.back() == kPathDelimiter) folder.pop_back();
    if (folder == "/") return !path.empty() && path.front() == kPathDelimiter;
    if (path.compare(0, folder.size(), folder) != 0) continue;
    if (path.size() == folder.size() || path[folder.size()] == kPathDelimiter) return true;
  }
  return false;
}

}  // namespace twinsift::platform
