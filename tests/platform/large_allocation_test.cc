#include "platform/large_allocation.h"

#include <gtest/gtest.h>

#include <cstring>

namespace twinsift::platform {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Blocks are kept only where they come from the kernel in huge pages (Linux).
#ifdef __linux__
// A block given back is handed out again for a smaller request, cut to its size: the memory
// past the cut is no longer the block's, so a later, larger request must not get it back as
// if it were whole. Writing every byte of each block catches a block shorter than promised.
TEST(LargeAllocation, KeptBlocksAreHandedOutAtTheirSize) {
  void* eight = AllocateLarge(8 * kMiB);
  std::memset(eight, 1, 8 * kMiB);
  FreeLarge(eight, 8 * kMiB);
  void* four = AllocateLarge(4 * kMiB);
  EXPECT_EQ(four, eight);
  std::memset(four, 2, 4 * kMiB);
  FreeLarge(four, 4 * kMiB);
  void* again = AllocateLarge(8 * kMiB);
  std::memset(again, 3, 8 * kMiB);
  void* small = AllocateLarge(3 * kMiB);  // the kept 4 MiB block
  EXPECT_EQ(small, four);
  std::memset(small, 4, 3 * kMiB);
  FreeLarge(small, 3 * kMiB);
  FreeLarge(again, 8 * kMiB);
}
#endif

TEST(LargeAllocation, VectorsGrowAndShrink) {
  LargeVector<std::uint64_t> v(3 * kMiB / 8, 7);
  v.resize(5 * kMiB / 8, 9);
  EXPECT_EQ(v.front(), 7u);
  EXPECT_EQ(v.back(), 9u);
  v.assign(10, 1);
  v.shrink_to_fit();
  EXPECT_EQ(v.size(), 10u);
}

}  // namespace
}  // namespace twinsift::platform
