// The steps of a file operation that every system takes alike, for their own implementations.
#pragma once

#include <cerrno>
#include <string>

#include "platform/file_operations.h"

namespace twinsift::platform {

// Calls ProgressEnd on every way out once ProgressBegin was called.
class ProgressScope {
 public:
  ProgressScope(const FileOperation& op, OperationUi& ui)
      : ui_(ui), active_((op.flags & kShowProgress) != 0) {
    if (active_) ui_.ProgressBegin(op.progress_title);
  }
  ~ProgressScope() {
    if (active_) ui_.ProgressEnd();
  }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;
  void Update(double fraction) {
    if (active_) ui_.ProgressUpdate(fraction);
  }

 private:
  OperationUi& ui_;
  bool active_;
};

// An answer as the steps take it: 0 to go on, -1 to skip, ECANCELED to stop.
inline int StepOf(Answer answer) {
  switch (answer) {
    case Answer::kYes:
      return 0;
    case Answer::kNo:
      return -1;
    case Answer::kCancel:
      return ECANCELED;
  }
  return ECANCELED;
}

// Asks the item's question; 0 to go on, -1 to skip, ECANCELED to stop.
inline int AskItem(const FileOperation& op, OperationUi& ui, const std::string& question) {
  if ((op.flags & kAskNothing) != 0) return 0;
  return StepOf(ui.Confirm(question));
}

// Before a missing target folder is made: 0 to make it, -1 to skip, ECANCELED to stop.
inline int AskMakeFolder(const FileOperation& op, OperationUi& ui, const PathString& folder) {
  if ((op.flags & (kMakeFoldersSilently | kAskNothing)) != 0) return 0;
  return StepOf(ui.ConfirmMakeFolder(folder));
}

}  // namespace twinsift::platform
