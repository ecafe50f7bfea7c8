// The empty-folder step of delete and move: a folder with no file left anywhere below it is
// removed (to the trash), so moving or deleting the last file does not leave a shell behind.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "fileops/actions.h"
#include "fileops/file_operation.h"

namespace twinsift::fileops {

using platform::PathString;

// Called for each file found: its path, a flag to clear to stop the walk, its size.
using FileFoundProc =
    std::function<void(const PathString& path, bool& keep_going, std::int64_t size)>;

// Walks the tree below folder, depth first, sub-folders (hidden ones too) before files, and
// reports every file that matches one of the comma-separated masks. A sub-folder that cannot
// be listed is reported as a file (with size -1), so that nothing decides it is empty.
void WalkFolderTree(const PathString& folder, const std::string& masks,
                    const FileFoundProc& callback);

// A file the walk found below a folder that was to be removed.
struct FoundFile {
  PathString path;
  std::int64_t size = 0;  // -1 for a folder that could not be listed
};

class EmptyFolderStep {
 public:
  explicit EmptyFolderStep(FileOperationUi& ui) : ui_(ui) {}

  // 0 when the folder was removed or still holds a file; otherwise the errno of the failed
  // removal. Never removes "/" or a mount point.
  int RemoveEmptyFolder(const PathString& folder);
  // The callback of the walk: records up to 127 files and stops at the 127th.
  void NoteFound(const PathString& path, bool& keep_going, std::int64_t size);

  int FoundCount() const { return found_count_; }
  // The n-th file found, from 1.
  const FoundFile& Found(int n) const { return found_[static_cast<std::size_t>(n - 1)]; }

 private:
  FileOperationUi& ui_;
  std::array<FoundFile, 127> found_;
  int found_count_ = 0;
};

// A folder an action emptied but could not remove, with the errno of the failed removal.
struct FolderNotRemoved {
  PathString folder;
  int error = 0;
};

// After a delete or move: removes each folder a file was taken from once nothing is left below
// it, each folder once.
std::vector<FolderNotRemoved> RemoveEmptiedFolders(const ActionReport& report, FileOperationUi& ui);

}  // namespace twinsift::fileops
