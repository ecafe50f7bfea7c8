#include "platform/system_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/mounts.h"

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
  // Called for every folder a search walks: no copies.
  for (const PathString& text : folders) {
    std::string_view folder = text;
    while (folder.size() > 1 && folder.back() == kPathDelimiter) folder.remove_suffix(1);
    if (folder == "/") return !path.empty() && path.front() == kPathDelimiter;
    if (path.compare(0, folder.size(), folder) != 0) continue;
    if (path.size() == folder.size() || path[folder.size()] == kPathDelimiter) return true;
  }
  return false;
}

namespace {

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

// Pseudo file systems hold no user's trash; leaving them out keeps the list short, as every
// folder a search walks is checked against it.
bool MayHoldTrash(const std::string& type) {
  static const char* const kPseudo[] = {
      "proc",     "sysfs",   "cgroup",      "cgroup2",    "devpts",    "mqueue",   "debugfs",
      "tracefs",  "securityfs", "pstore",   "bpf",        "configfs",  "fusectl",  "hugetlbfs",
      "autofs",   "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs",     "devtmpfs", "selinuxfs"};
  return std::none_of(std::begin(kPseudo), std::end(kPseudo),
                      [&](const char* pseudo) { return type == pseudo; });
}

void AddOnce(std::vector<PathString>& list, PathString folder) {
  if (std::find(list.begin(), list.end(), folder) == list.end()) list.push_back(std::move(folder));
}

}  // namespace

PathString HomeTrashFolder() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); IsAbsolute(data)) {
    return PathString(data) + "/Trash";
  }
  const char* home = std::getenv("HOME");
  if (!IsAbsolute(home)) {
    const passwd* pw = ::getpwuid(::getuid());
    home = pw != nullptr ? pw->pw_dir : nullptr;
  }
  if (!IsAbsolute(home)) return {};
  return PathString(home) + "/.local/share/Trash";
}

std::vector<PathString> TrashFolders() {
  std::vector<PathString> found;
  if (PathString home = HomeTrashFolder(); !home.empty()) {
    std::unique_ptr<char, void (*)(void*)> real(::realpath(home.c_str(), nullptr), ::free);
    AddOnce(found, home);
    if (real) AddOnce(found, real.get());
  }
  // Not looked at on disk: a mount that does not answer must not hold up every search.
  const std::string uid = std::to_string(::getuid());
  for (const MountEntry& mount : ReadMountTable()) {
    if (!MayHoldTrash(mount.type)) continue;
    const PathString top = mount.mount_point == "/" ? PathString() : mount.mount_point;
    AddOnce(found, top + "/.Trash-" + uid);
    AddOnce(found, top + "/.Trash/" + uid);
  }
  return found;
}

}  // namespace twinsift::platform
