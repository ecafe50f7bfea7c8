// Reading a file by its data and its holes: a hole is never read, its bytes are zeros.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fs/file_stream.h"
#include "platform/file_system.h"

namespace twinsift::fs {

// Walks one open file from its start towards size (the size it was listed with). It asks the
// system where data lies only when the walk leaves the stretch it last learned of, so a file
// without holes costs one question, and one the system cannot map none at all.
class DataWalk {
 public:
  DataWalk(ReadStream& stream, std::int64_t size) : stream_(stream), size_(size) {}

  // How many bytes from position on are a hole, at most max; 0 when data begins there.
  std::int64_t HoleAt(std::int64_t position, std::int64_t max);

  // n bytes from position into buffer, holes as zeros: n, a short count when the file ended
  // early, or -1 with errno, as ReadStream::ReadAt. *all_hole tells that no byte of them was
  // stored, and then buffer is left untouched (use ZeroBlock()).
  std::int64_t Read(char* buffer, std::size_t n, std::int64_t position, bool* all_hole);

 private:
  // Makes the learned stretch cover position.
  void Learn(std::int64_t position);

  ReadStream& stream_;
  std::int64_t size_;
  // Learned: a hole from from_ to data_.begin, then data to data_.end. Nothing yet.
  std::int64_t from_ = 0;
  platform::Extent data_;
};

}  // namespace twinsift::fs
