// The program's own file operation: delete (to the desktop trash or for good), move, copy and
// rename of one item, with the flag effects callers rely on. Every command that changes files
// goes through it.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace twinsift::platform {

enum class FileOpKind { kMove, kCopy, kDelete, kRename };

enum FileOpFlag : unsigned {
  kRenameOnCollision = 0x8,      // an arriving item whose name is taken gets a free name
  kAskNothing = 0x10,            // ask nothing; act as if every answer were yes
  kToTrash = 0x40,               // a deleted item goes to the trash
  kShowProgress = 0x100,         // a progress window shows the progress title
  kMakeFoldersSilently = 0x200,  // create the folders a target needs without asking
};

struct FileOperation {
  FileOpKind kind = FileOpKind::kDelete;
  PathString from;  // the item acted on
  PathString to;    // move/copy: the full target name; rename: the new full name
  unsigned flags = 0;
  std::string progress_title;
};

enum class Answer { kYes, kNo, kCancel };

// Questions and progress of an operation; the window shows them, tests answer them.
class OperationUi {
 public:
  virtual ~OperationUi() = default;
  // One question per item before acting (no kAskNothing).
  virtual Answer Confirm(const std::string& question) = 0;
  // Before creating a missing target folder (no kMakeFoldersSilently, no kAskNothing).
  virtual Answer ConfirmMakeFolder(const PathString& folder) = 0;
  // Around an operation with kShowProgress; fraction runs from 0 to 1.
  virtual void ProgressBegin(const std::string& title) = 0;
  virtual void ProgressUpdate(double fraction) = 0;
  virtual void ProgressEnd() = 0;
};

// 0 on success, otherwise an errno value (ECANCELED when the user cancelled). A "No" answer
// skips the item and counts as success. For a move or copy that was done, *placed (when given)
// receives the name the item got, which differs from to after a name collision.
int RunFileOperation(const FileOperation& op, OperationUi& ui, PathString* placed = nullptr);

// Moves an item to the freedesktop.org trash that serves its file system, with its info file.
// 0 on success, otherwise an errno value. Never copies across file systems.
int MoveToTrash(const PathString& path);

#ifndef _WIN32
// The same for entry, a name in the open folder: the trash records it as original_path (the
// name it had before the program claimed it), in the folder's real place.
int MoveToTrashIn(int folder, const PathString& entry, const PathString& original_path);
#endif

// Removes one file (not a folder) for good, whatever its mode or read-only attribute, as long
// as its folder may be changed. 0 or an errno value.
int DeleteFileForGood(const PathString& path);

// "/" or a mount point: folders the program never removes.
bool IsRootOrMountPoint(const PathString& folder);

}  // namespace twinsift::platform
