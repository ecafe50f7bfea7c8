// A file written whole or not at all: the bytes go to a temporary file beside the target, which
// is flushed to disk and renamed over it only when everything was written.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace twinsift::platform {

class ReplacementFile {
 public:
  ReplacementFile() = default;
  // Removes the temporary file unless Commit() succeeded: the target stays as it was.
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Creates the temporary file in the target's folder. False, with the reason, when it cannot.
  bool Open(const PathString& target, std::string* error);
  // False after the first failed write; the reason waits for Commit().
  bool Write(std::string_view bytes);
  // Flushes, closes and renames into place. False, the target untouched, with the reason.
  bool Commit(std::string* error);
  void Discard();

 private:
  PathString target_;
  PathString temporary_;
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
  int write_error_ = 0;
};

}  // namespace twinsift::platform
