#include <dirent.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/file_system_id.h"

namespace twinsift::platform {

namespace {

std::string Hex32(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08" PRIx32, value);
  return text;
}

}  // namespace

// The kernel's f_fsid, and the UUID of the block device where it has one, since f_fsid alone
// may repeat on another host.
std::string FileSystemIds::IdOf(const PathString& path, std::uint64_t dev) {
  if (const auto found = ids_.find(dev); found != ids_.end() && !found->second.empty()) {
    return found->second;
  }
  struct statfs info {};
  if (::statfs(path.c_str(), &info) != 0) return ids_[dev] = "";
  std::uint32_t halves[2];
  static_assert(sizeof halves == sizeof info.f_fsid);
  std::memcpy(halves, &info.f_fsid, sizeof halves);
  std::string id = Hex32(halves[0]) + Hex32(halves[1]);
  if (!uuids_) {
    uuids_.emplace();
    // udev names every block device that carries a file system UUID here.
    const std::string folder = "/dev/disk/by-uuid/";
    if (DIR* dir = ::opendir(folder.c_str())) {
      while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        struct stat st {};
        if (::stat((folder + entry->d_name).c_str(), &st) == 0 && S_ISBLK(st.st_mode)) {
          uuids_->emplace(st.st_rdev, entry->d_name);
        }
      }
      ::closedir(dir);
    }
  }
  if (const auto uuid = uuids_->find(dev); uuid != uuids_->end()) id += ":" + uuid->second;
  return ids_[dev] = id;
}

}  // namespace twinsift::platform
