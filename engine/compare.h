// Byte-by-byte comparison of two files.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "engine/crc_file.h"
#include "engine/not_checked.h"
#include "platform/file_system.h"

namespace twinsift::engine {

// Two blocks of this size stay in the second-level cache between the copy out of the page cache
// and the comparison; 4 MiB blocks went out to memory and back.
inline constexpr std::size_t kCompareBlockSize = 128 * 1024;

enum class CompareOutcome {
  kEqual,
  kDifferent,
  kFirstFailed,   // the first file could not be read to the end as listed; see reason
  kSecondFailed,  // the same for the second
  kStopped,
};

struct CompareResult {
  CompareOutcome outcome = CompareOutcome::kDifferent;
  NotCheckedReason reason = NotCheckedReason::kCannotOpen;  // for the failed file
  int error = 0;
};

// Owns the two block buffers, so one comparer runs one comparison at a time.
class FileComparer {
 public:
  explicit FileComparer(platform::FileSystem& fs) : fs_(fs) {}

  // Compares the bytes of a and b. With listed_a or listed_b, a file whose size, time or
  // identity differ from its listing, when opened or after the comparison, counts as failed, so
  // a file rewritten meanwhile is never called equal on bytes it no longer holds.
  CompareResult Compare(const platform::PathString& a, const ListedAs* listed_a,
                        const platform::PathString& b, const ListedAs* listed_b,
                        const std::atomic<bool>* stop = nullptr);

  // The same for two files already open, from their starts: an action compares through the
  // descriptors it then acts on.
  CompareResult CompareOpen(fs::ReadStream& a, const ListedAs* listed_a, fs::ReadStream& b,
                            const ListedAs* listed_b, const std::atomic<bool>* stop = nullptr);

  // True when both files open, have the same size and the same bytes. A file that cannot be
  // opened or read, or that changes size while it is read, makes the result false. stop, when
  // set during the comparison, makes it false as well.
  bool CompareFiles(const platform::PathString& a, const platform::PathString& b,
                    const std::atomic<bool>* stop = nullptr) {
    return Compare(a, nullptr, b, nullptr, stop).outcome == CompareOutcome::kEqual;
  }

 private:
  platform::FileSystem& fs_;
  std::unique_ptr<char[]> first_;
  std::unique_ptr<char[]> second_;
};

}  // namespace twinsift::engine
