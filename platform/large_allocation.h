// Memory for arrays of many megabytes (a million rows of the result list and the sort's scratch
// arrays), handed out in whole 2 MiB pages where the system offers them, and kept for the next
// such array when given back. Touching fresh memory costs a page fault per page and the clearing
// of it; with 4 KiB pages that is 256 faults a megabyte, which on some virtual machines costs
// more than the work done in the memory.
#pragma once

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace twinsift::platform {

// Requests below this size come from operator new.
inline constexpr std::size_t kLargeAllocationMin = std::size_t{1} << 20;

// Never null; throws std::bad_alloc. The memory is not cleared.
void* AllocateLarge(std::size_t bytes);
// bytes: as given to AllocateLarge.
void FreeLarge(void* memory, std::size_t bytes) noexcept;

// A standard allocator over AllocateLarge. Elements are default-initialised rather than
// value-initialised, so a vector of numbers made with a size is not cleared first: the caller
// writes every element anyway.
template <typename T>
struct LargeAllocator {
  using value_type = T;

  LargeAllocator() = default;
  template <typename U>
  LargeAllocator(const LargeAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) { return static_cast<T*>(AllocateLarge(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { FreeLarge(p, n * sizeof(T)); }

  template <typename U>
  void construct(U* p) noexcept(noexcept(::new (static_cast<void*>(p)) U)) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <typename U>
  bool operator==(const LargeAllocator<U>&) const noexcept {
    return true;
  }
};

template <typename T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

// Hands the whole pages inside [memory, memory + bytes) of a block that stays allocated back to
// the system, for memory that will not be read again; a page touched again reads as zeros.
// Where the system cannot, nothing happens.
void DiscardPages(void* memory, std::size_t bytes) noexcept;

}  // namespace twinsift::platform
