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

// Asks the item's question; 0 to go on, -1 to skip, ECANCELED to stop.
inline int AskItem(const FileOperation& op, OperationUi& ui, const std::string& question) {
  if ((op.flags & kAskNothing) != 0) return 0;
  switch (ui.Confirm(question)) {
    case Answer::kYes:
      return 0;
    case Answer::kNo:
      return -1;
    case Answer::kCancel:
      return ECANCELED;
  }
  return ECANCELED;
}

// Before a missing target folder is made: 0 to make it, -1 to skip, ECANCELED to stop.
inline int AskMakeFolder(const FileOperation& op, OperationUi& ui, const PathString& folder) {
  if ((op.flags & (kMakeFoldersSilently | kAskNothing)) != 0) return 0;
  switch (ui.ConfirmMakeFolder(folder)) {
    case Answer::kYes:
      return 0;
    case Answer::kNo:
      return -1;
    case Answer::kCancel:
      return ECANCELED;
  }
  return ECANCELED;
}

}  // namespace twinsift::platform
