#include "engine/compare.h"

#include <cerrno>

#include "fs/block_equal.h"
#include "fs/file_stream.h"

namespace twinsift::engine {

namespace {

bool Matches(const platform::FileInfo& info, const ListedAs& listed) {
  return info.size == listed.size && info.modified == listed.modified && info.id == listed.id;
}

CompareResult Failed(bool first, NotCheckedReason reason, int error = 0) {
  return {first ? CompareOutcome::kFirstFailed : CompareOutcome::kSecondFailed, reason, error};
}

// Opens one side; on failure fills *failure.
std::unique_ptr<fs::TMyFileStream> OpenSide(platform::FileSystem& fs,
                                            const platform::PathString& path,
                                            const ListedAs* listed, bool first,
                                            CompareResult* failure) {
  std::unique_ptr<fs::TMyFileStream> stream;
  try {
    stream = std::make_unique<fs::TMyFileStream>(fs, path);
  } catch (const fs::EFOpenError& e) {
    *failure = Failed(
        first,
        e.error_code() == ENOENT ? NotCheckedReason::kVanished : NotCheckedReason::kCannotOpen,
        e.error_code());
    return nullptr;
  }
  if (listed != nullptr && !Matches(stream->Info(), *listed)) {
    *failure = Failed(first, NotCheckedReason::kChangedSinceListed);
    return nullptr;
  }
  return stream;
}

// After the comparison: still as listed (or as opened)?
bool Unchanged(fs::TMyFileStream& stream, const ListedAs* listed, bool first,
               CompareResult* failure) {
  platform::FileInfo now;
  int error = 0;
  if (!stream.StatNow(&now, &error)) {
    *failure = Failed(first, NotCheckedReason::kReadError, error);
    return false;
  }
  const ListedAs opened{stream.Info().size, stream.Info().modified, stream.Info().id};
  if (!Matches(now, listed != nullptr ? *listed : opened)) {
    *failure = Failed(first, NotCheckedReason::kChangedWhileRead);
    return false;
  }
  return true;
}

}  // namespace

CompareResult FileComparer::Compare(const platform::PathString& a, const ListedAs* listed_a,
                                    const platform::PathString& b, const ListedAs* listed_b,
                                    const std::atomic<bool>* stop) {
  CompareResult failure;
  auto fa = OpenSide(fs_, a, listed_a, true, &failure);
  if (!fa) return failure;
  auto fb = OpenSide(fs_, b, listed_b, false, &failure);
  if (!fb) return failure;
  // A file that changed is told as changed, not passed off as merely different.
  auto different = [&]() -> CompareResult {
    if (!Unchanged(*fa, listed_a, true, &failure)) return failure;
    if (!Unchanged(*fb, listed_b, false, &failure)) return failure;
    return {CompareOutcome::kDifferent};
  };
  // The same file reached twice is not a duplicate of itself.
  if (fa->Info().id == fb->Info().id) return {CompareOutcome::kDifferent};
  const std::int64_t size = fa->Size();
  if (size != fb->Size()) return different();
  if (!first_) {
    first_.reset(new char[kCompareBlockSize]);
    second_.reset(new char[kCompareBlockSize]);
  }
  std::int64_t position = 0;
  while (position < size) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
      return {CompareOutcome::kStopped};
    }
    const std::int64_t na = fa->Read(first_.get(), kCompareBlockSize);
    if (na < 0) return Failed(true, NotCheckedReason::kReadError, errno);
    const std::int64_t nb = fb->Read(second_.get(), kCompareBlockSize);
    if (nb < 0) return Failed(false, NotCheckedReason::kReadError, errno);
    // A short read means the file shrank under us; never call that equal.
    const std::int64_t expected = std::min<std::int64_t>(kCompareBlockSize, size - position);
    if (na != expected) return Failed(true, NotCheckedReason::kChangedWhileRead);
    if (nb != expected) return Failed(false, NotCheckedReason::kChangedWhileRead);
    if (!fs::BlockEqual(first_.get(), second_.get(), na)) return different();
    position += na;
    if (block_hook_) block_hook_();
  }
  // Both must end where they were measured: a file that grew is no longer the one grouped.
  char probe;
  if (fa->Read(&probe, 1) != 0) return Failed(true, NotCheckedReason::kChangedWhileRead);
  if (fb->Read(&probe, 1) != 0) return Failed(false, NotCheckedReason::kChangedWhileRead);
  if (!Unchanged(*fa, listed_a, true, &failure)) return failure;
  if (!Unchanged(*fb, listed_b, false, &failure)) return failure;
  return {CompareOutcome::kEqual};
}

}  // namespace twinsift::engine
