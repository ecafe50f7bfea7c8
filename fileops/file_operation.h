// The program's own file operation: delete (to the trash or for good), move, copy and rename of
// one item, with the questions, the free names after a collision and the progress that go with
// it. Every command that changes files by name goes through it; the system calls it is made of
// are in platform/file_operations.h.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_system.h"

namespace twinsift::fileops {

enum class FileOpKind { kMove, kCopy, kDelete, kRename };

// What an operation may do without asking, and what it shows; flags combine with |.
enum class OpFlags : std::uint8_t {
  kNone = 0,
  kRenameOnCollision = 1 << 0,    // an arriving item whose name is taken gets a free name
  kAskNothing = 1 << 1,           // ask nothing; act as if every answer were yes
  kToTrash = 1 << 2,              // a deleted item goes to the trash
  kShowProgress = 1 << 3,         // a progress window shows the progress title
  kMakeFoldersSilently = 1 << 4,  // create the folders a target needs without asking
};

constexpr OpFlags operator|(OpFlags a, OpFlags b) {
  return static_cast<OpFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr OpFlags& operator|=(OpFlags& a, OpFlags b) {
  return a = a | b;
}
constexpr bool Has(OpFlags set, OpFlags flag) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) != 0;
}

struct FileOperation {
  FileOpKind kind = FileOpKind::kDelete;
  platform::PathString from;  // the item acted on
  platform::PathString to;    // move/copy: the full target name; rename: the new full name
  OpFlags flags = OpFlags::kNone;
  std::string progress_title;
};

enum class Answer { kYes, kNo, kCancel };

// Questions and progress of an operation; the window shows them, tests answer them.
class FileOperationUi {
 public:
  virtual ~FileOperationUi() = default;
  // One question per item before acting (no kAskNothing).
  virtual Answer Confirm(const std::string& question) = 0;
  // Before creating a missing target folder (no kMakeFoldersSilently, no kAskNothing).
  virtual Answer ConfirmMakeFolder(const platform::PathString& folder) = 0;
  // Around an operation with kShowProgress; fraction runs from 0 to 1.
  virtual void ProgressBegin(const std::string& title) = 0;
  virtual void ProgressUpdate(double fraction) = 0;
  virtual void ProgressEnd() = 0;
};

// 0 on success, otherwise an errno value (ECANCELED when the user cancelled). A "No" answer
// skips the item and counts as success. For a move or copy that was done, *placed (when given)
// receives the name the item got, which differs from to after a name collision.
int RunFileOperation(const FileOperation& op, FileOperationUi& ui,
                     platform::PathString* placed = nullptr);

}  // namespace twinsift::fileops
