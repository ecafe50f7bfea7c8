// The allocator is set in the running program, and only where the user's GLIBC_TUNABLES leaves
// it to us.
#include "platform/allocator_settings.h"

#include <gtest/gtest.h>

namespace {

TEST(AllocatorSettings, OnlyWhatTheUserDidNotSet) {
  struct Case {
    const char* user;
    bool top_pad, arena_max;
  };
  const Case cases[] = {
      {nullptr, true, true},
      {"", true, true},
      {"glibc.malloc.hugetlb=0", true, true},
      {"glibc.malloc.top_pad=0", false, true},
      {"glibc.malloc.arena_max=2:glibc.malloc.top_pad=65536", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user != nullptr ? c.user : "(unset)");
    const auto tuning = twinsift::platform::AllocatorTuningFor(c.user, 8);
    EXPECT_EQ(tuning.top_pad, c.top_pad);
    EXPECT_EQ(tuning.arena_max, c.arena_max);
    EXPECT_EQ(tuning.arenas, 8);
  }
  EXPECT_EQ(twinsift::platform::AllocatorTuningFor(nullptr, -1).arenas, 1);
}

}  // namespace
