#include "fileops/disk_changes.h"

#include <cerrno>
#include <cstring>

namespace twinsift::fileops {

std::vector<DiskChange> ChangesOnDisk(const std::vector<engine::DuplicateFile>& records,
                                      platform::FileSystem& fs, std::string_view since) {
  std::vector<DiskChange> changes;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const engine::DuplicateFile& r = records[i];
    platform::FileInfo info;
    int error = 0;
    std::string reason;
    bool gone = false;
    if (!fs.Stat(r.Path(), &info, &error)) {
      gone = error == ENOENT || error == ENOTDIR;
      reason = gone ? "gone " + std::string(since)
                    : std::string("cannot be examined: ") + std::strerror(error);
    } else if (info.kind != platform::EntryKind::kFile) {
      reason = "no longer a regular file";
    } else if (info.id != r.id) {
      reason = "another file has taken its name " + std::string(since);
    } else if (info.size != r.size) {
      reason = "size changed " + std::string(since);
    } else if (info.modified != r.modified) {
      reason = "modified " + std::string(since);
    } else if (r.changed && info.changed != *r.changed) {
      // Rewritten with its size and last write put back, or its owner, mode or links changed:
      // the change time shows what no one can set back.
      reason = "changed " + std::string(since) + ", though its size and time are as they were";
    }
    if (!reason.empty()) changes.push_back({i, std::move(reason), gone});
  }
  return changes;
}

}  // namespace twinsift::fileops
