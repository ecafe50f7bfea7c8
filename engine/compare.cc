#include "engine/compare.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "fs/block_equal.h"
#include "fs/data_walk.h"
#include "fs/file_stream.h"

namespace twinsift::engine {

static_assert(kCompareBlockSize <= fs::kZeroBlockSize, "a block of a hole stands for it whole");

namespace {

CompareResult Failed(bool first, NotCheckedReason reason, int error = 0) {
  return {first ? CompareOutcome::kFirstFailed : CompareOutcome::kSecondFailed, reason, error};
}

CompareResult Failed(bool first, const ReadProblem& problem) {
  return Failed(first, problem.reason, problem.error);
}

}  // namespace

CompareResult FileComparer::Compare(const platform::PathString& a, const ListedAs* listed_a,
                                    const platform::PathString& b, const ListedAs* listed_b,
                                    const std::atomic<bool>* stop) {
  ReadProblem problem;
  auto fa = OpenAsListed(fs_, a, listed_a, &problem);
  if (!fa) return Failed(true, problem);
  auto fb = OpenAsListed(fs_, b, listed_b, &problem);
  if (!fb) return Failed(false, problem);
  return CompareOpen(*fa, listed_a, *fb, listed_b, stop);
}

CompareResult FileComparer::CompareOpen(fs::ReadStream& a, const ListedAs* listed_a,
                                        fs::ReadStream& b, const ListedAs* listed_b,
                                        const std::atomic<bool>* stop) {
  ReadProblem problem;
  fs::ReadStream* fa = &a;
  fs::ReadStream* fb = &b;
  // However the comparison ends, what it brought into the page cache goes back.
  struct Release {
    fs::ReadStream& a;
    fs::ReadStream& b;
    ~Release() {
      a.ReleaseCache();
      b.ReleaseCache();
    }
  } release{*fa, *fb};
  // Both still as listed after the read, or the first that is not.
  auto unchanged = [&]() -> std::optional<CompareResult> {
    if (!StillAsListed(*fa, listed_a, &problem)) return Failed(true, problem);
    if (!StillAsListed(*fb, listed_b, &problem)) return Failed(false, problem);
    return std::nullopt;
  };
  // A file that changed is told as changed, not passed off as merely different.
  auto different = [&]() -> CompareResult {
    return unchanged().value_or(CompareResult{CompareOutcome::kDifferent});
  };
  // The same file reached twice is not a duplicate of itself.
  if (fa->Info().id == fb->Info().id) return {CompareOutcome::kDifferent};
  const std::int64_t size = fa->Size();
  if (size != fb->Size()) return different();
  if (!first_) {
    first_.reset(new char[kCompareBlockSize]);
    second_.reset(new char[kCompareBlockSize]);
  }
  fs::DataWalk walk_a(*fa, size), walk_b(*fb, size);
  std::int64_t position = 0;
  while (position < size) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
      return {CompareOutcome::kStopped};
    }
    // Where both have a hole there is nothing to compare; where one has, the other's data is
    // compared with zeros. Holes in one place and not the other tell nothing of a difference.
    const std::int64_t hole =
        walk_b.HoleAt(position, walk_a.HoleAt(position, std::min(size - position, kHoleStep)));
    if (hole > 0) {
      position += hole;
      continue;
    }
    const std::int64_t expected = std::min<std::int64_t>(kCompareBlockSize, size - position);
    const auto n = static_cast<std::size_t>(expected);
    bool zeros_a = false, zeros_b = false;
    const std::int64_t na = walk_a.Read(first_.get(), n, position, &zeros_a);
    if (na < 0) return Failed(true, NotCheckedReason::kReadError, errno);
    const std::int64_t nb = walk_b.Read(second_.get(), n, position, &zeros_b);
    if (nb < 0) return Failed(false, NotCheckedReason::kReadError, errno);
    // A short read means the file shrank under us; never call that equal.
    if (na != expected) return Failed(true, NotCheckedReason::kChangedWhileRead);
    if (nb != expected) return Failed(false, NotCheckedReason::kChangedWhileRead);
    if (!fs::BlockEqual(zeros_a ? fs::ZeroBlock() : first_.get(),
                        zeros_b ? fs::ZeroBlock() : second_.get(), na)) {
      return different();
    }
    position += na;
  }
  // Both must end where they were measured: a file that grew is no longer the one grouped.
  char probe;
  if (fa->ReadAt(&probe, 1, size) != 0) return Failed(true, NotCheckedReason::kChangedWhileRead);
  if (fb->ReadAt(&probe, 1, size) != 0) return Failed(false, NotCheckedReason::kChangedWhileRead);
  return unchanged().value_or(CompareResult{CompareOutcome::kEqual});
}

}  // namespace twinsift::engine
