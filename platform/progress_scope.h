// The progress window of a file operation, for the systems' own implementations.
#pragma once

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

}  // namespace twinsift::platform
