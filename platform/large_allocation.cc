#include "platform/large_allocation.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace twinsift::platform {

#ifdef __linux__

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t RoundUp(std::size_t n, std::size_t to) {
  return (n + to - 1) / to * to;
}

}  // namespace

void* AllocateLarge(std::size_t bytes) {
  if (bytes < kLargeAllocationMin) return ::operator new(bytes);
  const std::size_t size = RoundUp(bytes, kHugePage);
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

void FreeLarge(void* memory, std::size_t bytes) noexcept {
  if (memory == nullptr) return;
  if (bytes < kLargeAllocationMin) {
    ::operator delete(memory);
    return;
  }
  munmap(memory, RoundUp(bytes, kHugePage));
}

#else

void* AllocateLarge(std::size_t bytes) {
  return ::operator new(bytes);
}

void FreeLarge(void* memory, std::size_t) noexcept {
  ::operator delete(memory);
}

#endif

}  // namespace twinsift::platform
