// The loops of a search: every item once, on any worker, loop after loop.
#include "engine/parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace twinsift::engine {
namespace {

TEST(ParallelForTest, EveryItemOnceInLoopsThatFollowQuicklyOrAfterAPause) {
  for (unsigned helpers : {0u, 1u, 3u, 20u}) {
    SCOPED_TRACE(helpers);
    ParallelFor pool(helpers);
    // Back to back, the helpers are still watching; after a pause they have gone to sleep.
    struct Loop {
      std::size_t count;
      int pause_before_us;
      int per_item_us;
    };
    const Loop loops[] = {{1, 0, 0},     {2, 0, 0},    {1000, 0, 0}, {7, 0, 0},
                          {64, 5000, 0}, {3, 5000, 0}, {16, 0, 300}, {500, 2000, 0},
                          {2, 0, 2000},  {0, 0, 0},    {100, 0, 0}};
    for (int round = 0; round < 10; ++round) {
      for (const Loop& loop : loops) {
        std::this_thread::sleep_for(std::chrono::microseconds(loop.pause_before_us));
        std::vector<std::atomic<int>> seen(loop.count);
        std::atomic<bool> bad_worker{false};
        pool.Run(loop.count, [&](unsigned worker, std::size_t item) {
          if (worker >= pool.Workers()) bad_worker = true;
          if (loop.per_item_us != 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(loop.per_item_us));
          }
          seen[item].fetch_add(1);
        });
        // Every result is visible once Run returns.
        for (std::size_t i = 0; i < loop.count; ++i) ASSERT_EQ(seen[i].load(), 1) << i;
        ASSERT_FALSE(bad_worker);
      }
    }
  }
}

TEST(ParallelForTest, PlainWritesOfTheItemsAreSeenByTheCaller) {
  ParallelFor pool(1);
  std::vector<std::size_t> out(4096);
  for (std::size_t round = 1; round <= 200; ++round) {
    pool.Run(out.size(), [&](unsigned, std::size_t item) { out[item] = item * round; });
    for (std::size_t i = 0; i < out.size(); i += 97) ASSERT_EQ(out[i], i * round);
  }
}

TEST(ParallelForTest, EndsWhetherItsHelpersWatchOrSleep) {
  for (auto pause : {std::chrono::microseconds(0), std::chrono::microseconds(5000)}) {
    ParallelFor pool(2);
    std::atomic<int> items{0};
    pool.Run(10, [&](unsigned, std::size_t) { ++items; });
    std::this_thread::sleep_for(pause);
    EXPECT_EQ(items.load(), 10);
  }  // the destructor must not hang
}

}  // namespace
}  // namespace twinsift::engine
