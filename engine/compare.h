// Byte-by-byte comparison of two files.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "platform/file_system.h"

namespace twinsift::engine {

inline constexpr std::size_t kCompareBlockSize = 4 * 1024 * 1024;

// Owns the two block buffers, so one comparer runs one comparison at a time.
class FileComparer {
 public:
  explicit FileComparer(platform::FileSystem& fs) : fs_(fs) {}

  // Called after every block, so a caller on a window's thread can keep its window responsive.
  void SetBlockHook(std::function<void()> hook) { block_hook_ = std::move(hook); }

  // True when both files open, have the same size and the same bytes. A file that cannot be
  // opened or read, or that changes size while it is read, makes the result false. stop, when
  // set during the comparison, makes it false as well.
  bool CompareFiles(const platform::PathString& a, const platform::PathString& b,
                    const std::atomic<bool>* stop = nullptr);

 private:
  platform::FileSystem& fs_;
  std::function<void()> block_hook_;
  std::unique_ptr<char[]> first_;
  std::unique_ptr<char[]> second_;
};

// The comparison that byte-compare-off runs stand on: equal size and CRC are enough.
inline bool NGCompareFiles(const platform::PathString&, const platform::PathString&) {
  return true;
}

}  // namespace twinsift::engine
