#include "engine/compare.h"

#include "fs/block_equal.h"
#include "fs/file_stream.h"

namespace twinsift::engine {

bool FileComparer::CompareFiles(const platform::PathString& a, const platform::PathString& b,
                                const std::atomic<bool>* stop) {
  std::unique_ptr<fs::TMyFileStream> fa, fb;
  try {
    fa = std::make_unique<fs::TMyFileStream>(fs_, a);
    fb = std::make_unique<fs::TMyFileStream>(fs_, b);
  } catch (const fs::EFOpenError&) {
    return false;
  }
  // The same file reached twice is not a duplicate of itself.
  if (fa->Info().id == fb->Info().id) return false;
  const std::int64_t size = fa->Size();
  if (size != fb->Size()) return false;
  if (!first_) {
    first_.reset(new char[kCompareBlockSize]);
    second_.reset(new char[kCompareBlockSize]);
  }
  std::int64_t position = 0;
  while (position < size) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return false;
    const std::int64_t na = fa->Read(first_.get(), kCompareBlockSize);
    const std::int64_t nb = fb->Read(second_.get(), kCompareBlockSize);
    // A short or failed read means the file changed under us; never call that equal.
    if (na <= 0 || na != nb) return false;
    if (!fs::BlockEqual(first_.get(), second_.get(), na)) return false;
    position += na;
    if (block_hook_) block_hook_();
  }
  // Both must end where they were measured: a file that grew is no longer the one grouped.
  char probe;
  return fa->Read(&probe, 1) == 0 && fb->Read(&probe, 1) == 0;
}

}  // namespace twinsift::engine
