// A file written whole or not at all: the bytes go to a temporary file beside the target, which
// is flushed to disk and renamed over it only when everything was written. On Linux a target
// that is a stream rather than a file is written straight into, since replacing it would turn
// a device node or a FIFO into a plain file: /dev/stdout, /dev/stderr, /dev/fd/N and
// /proc/self/fd/N (the descriptor already open, so an appending or piped output stays so), a
// character device and a FIFO. A symbolic link is followed to the end, and the final target is
// replaced or written into. A block device, a folder and a socket are refused.
#pragma once

#include <cstdint>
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

  // Creates the temporary file in the target's folder, or opens the stream. False, with the
  // reason, when it cannot.
  bool Open(const PathString& target, std::string* error);
  // After a failed Open: the target is of a kind that is never written.
  bool Refused() const { return refused_; }
  // False after the first failed write; the reason waits for Commit().
  bool Write(std::string_view bytes);
  // Flushes, closes and renames into place. False, the target untouched, with the reason.
  bool Commit(std::string* error);
  void Discard();

  // The system's descriptor or handle of an open file.
  using Handle = std::intptr_t;
  static constexpr Handle kNoHandle = -1;

 private:
  PathString target_;
  PathString temporary_;
  Handle handle_ = kNoHandle;
  bool stream_ = false;  // handle_ is the target itself, not a temporary file
  int write_error_ = 0;
  bool refused_ = false;
};

}  // namespace twinsift::platform
