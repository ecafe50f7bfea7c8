#include "platform/large_allocation.h"

#include <cstdint>
#include <mutex>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace twinsift::platform {

#ifdef __linux__

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t RoundUp(std::size_t n, std::size_t to) {
  return (n + to - 1) / to * to;
}

// Blocks given back are kept for the next request of a like size, up to kKeptBytes in all: memory
// the process has touched once costs nothing to hand out again, where fresh memory costs the
// kernel a page fault and the clearing of every page. A sort of a million rows takes and gives
// back some 100 MB of arrays each time.
constexpr std::size_t kKeptBytes = std::size_t{128} << 20;

struct Block {
  void* memory;
  std::size_t size;
};

class KeptBlocks {
 public:
  // A kept block of at least size bytes and at most twice that, cut to size; null when none.
  void* Take(std::size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t best = blocks_.size();
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
      const std::size_t s = blocks_[i].size;
      if (s >= size && s <= 2 * size && (best == blocks_.size() || s < blocks_[best].size)) {
        best = i;
      }
    }
    if (best == blocks_.size()) return nullptr;
    const Block block = blocks_[best];
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(best));
    kept_ -= block.size;
    if (block.size > size) {
      munmap(static_cast<char*>(block.memory) + size, block.size - size);
    }
    return block.memory;
  }

  // Keeps the block, giving older ones back to the system to stay within kKeptBytes.
  void Keep(void* memory, std::size_t size) noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    if (size > kKeptBytes) {
      munmap(memory, size);
      return;
    }
    while (kept_ + size > kKeptBytes) {
      munmap(blocks_.front().memory, blocks_.front().size);
      kept_ -= blocks_.front().size;
      blocks_.erase(blocks_.begin());
    }
    try {
      blocks_.push_back({memory, size});
      kept_ += size;
    } catch (...) {
      munmap(memory, size);
    }
  }

 private:
  std::mutex mutex_;
  std::vector<Block> blocks_;  // oldest first
  std::size_t kept_ = 0;
};

KeptBlocks& Kept() {
  static KeptBlocks* kept = new KeptBlocks;  // never destroyed: blocks may be freed at exit
  return *kept;
}

}  // namespace

void* AllocateLarge(std::size_t bytes) {
  if (bytes < kLargeAllocationMin) return ::operator new(bytes);
  const std::size_t size = RoundUp(bytes, kHugePage);
  if (void* kept = Kept().Take(size)) return kept;
  // One huge page more than needed, so that the block can start on a huge-page boundary.
  void* raw =
      mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = RoundUp(start, kHugePage);
  if (aligned > start) munmap(raw, aligned - start);
  const std::uintptr_t tail = aligned + size;
  if (start + size + kHugePage > tail)
    munmap(reinterpret_cast<void*>(tail), start + size + kHugePage - tail);
  // Only a hint: without huge pages the memory is the same, in small pages.
  madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void DiscardPages(void* memory, std::size_t bytes) noexcept {
  static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(memory);
  const std::uintptr_t first = RoundUp(start, page);
  const std::uintptr_t end = (start + bytes) / page * page;
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

void FreeLarge(void* memory, std::size_t bytes) noexcept {
  if (memory == nullptr) return;
  if (bytes < kLargeAllocationMin) {
    ::operator delete(memory);
    return;
  }
  Kept().Keep(memory, RoundUp(bytes, kHugePage));
}

#else

void* AllocateLarge(std::size_t bytes) {
  return ::operator new(bytes);
}

void FreeLarge(void* memory, std::size_t) noexcept {
  ::operator delete(memory);
}

void DiscardPages(void*, std::size_t) noexcept {}

#endif

}  // namespace twinsift::platform
