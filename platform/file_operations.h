// The program's own file operation: delete (to the desktop trash or for good), move, copy and
// rename of one item, with the flag effects callers rely on. Every command that changes files
// goes through it.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace twinsift::platform {

enum FileFunc : unsigned { FO_MOVE = 1, FO_COPY = 2, FO_DELETE = 3, FO_RENAME = 4 };

enum FileOpFlags : unsigned {
  FOF_RENAMEONCOLLISION = 0x8,  // an arriving item whose name is taken gets a free name
  FOF_NOCONFIRMATION = 0x10,    // ask nothing; act as if every answer were yes
  FOF_ALLOWUNDO = 0x40,         // a deleted item goes to the trash
  FOF_SIMPLEPROGRESS = 0x100,   // a progress window shows the progress title
  FOF_NOCONFIRMMKDIR = 0x200,   // create the folders a target needs without asking
};

struct FileOperation {
  FileFunc wFunc = FO_DELETE;
  PathString pFrom;  // the item acted on
  PathString pTo;    // move/copy: the full target name; rename: the new full name
  unsigned fFlags = 0;
  std::string lpszProgressTitle;
};

enum class Answer { kYes, kNo, kCancel };

// Questions and progress of an operation; the window shows them, tests answer them.
class OperationUi {
 public:
  virtual ~OperationUi() = default;
  // One question per item before acting (no FOF_NOCONFIRMATION).
  virtual Answer Confirm(const std::string& question) = 0;
  // Before creating a missing target folder (no FOF_NOCONFIRMMKDIR, no FOF_NOCONFIRMATION).
  virtual Answer ConfirmMakeFolder(const PathString& folder) = 0;
  // Around an operation with FOF_SIMPLEPROGRESS; fraction runs from 0 to 1.
  virtual void ProgressBegin(const std::string& title) = 0;
  virtual void ProgressUpdate(double fraction) = 0;
  virtual void ProgressEnd() = 0;
};

// 0 on success, otherwise an errno value (ECANCELED when the user cancelled). A "No" answer
// skips the item and counts as success. For a move or copy that was done, *placed (when given)
// receives the name the item got, which differs from pTo after a name collision.
int SHFileOperation(const FileOperation& op, OperationUi& ui, PathString* placed = nullptr);

// Moves an item to the freedesktop.org trash that serves its file system, with its info file.
// 0 on success, otherwise an errno value. Never copies across file systems.
int MoveToTrash(const PathString& path);

// "/" or a mount point: folders the program never removes.
bool IsRootOrMountPoint(const PathString& folder);

}  // namespace twinsift::platform
