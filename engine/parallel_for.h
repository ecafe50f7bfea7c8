// A few helper threads that share the items of one loop with the calling thread. Reading files
// that the page cache holds is bound by copying and CRC, so a second core nearly halves it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace twinsift::engine {

class ParallelFor {
 public:
  // helpers: threads besides the caller; 0 runs every loop on the caller alone.
  explicit ParallelFor(unsigned helpers);
  ~ParallelFor();
  ParallelFor(const ParallelFor&) = delete;
  ParallelFor& operator=(const ParallelFor&) = delete;

  // Calls body(worker, item) once for every item in [0, count) and returns when all are done.
  // worker is 0 for the caller and 1..helpers for the helpers, so a body can keep one buffer
  // per worker. body must not throw.
  void Run(std::size_t count, const std::function<void(unsigned, std::size_t)>& body);
  // The same, with first() run on the caller before it joins the items, while the helpers
  // begin them.
  void Run(std::size_t count, const std::function<void(unsigned, std::size_t)>& body,
           const std::function<void()>& first);
  unsigned Workers() const { return static_cast<unsigned>(threads_.size()) + 1; }

  // Helper threads worth starting on this machine.
  static unsigned DefaultHelpers();
  // For small reads that mostly wait on the disk: a disk serves several at once, and a thread
  // that waits costs no core.
  static unsigned DefaultWaitingHelpers();

 private:
  void HelperLoop(unsigned worker);
  void Work(unsigned worker);

  const bool watch_;  // threads watch for a while before they sleep
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(unsigned, std::size_t)>* body_ = nullptr;
  std::size_t count_ = 0;
  std::atomic<std::size_t> next_{0};
  // Changed under mutex_, read without it by helpers watching for the next loop.
  std::atomic<std::size_t> generation_{0};
  std::atomic<unsigned> busy_{0};
  unsigned sleeping_ = 0;  // helpers waiting on wake_
  bool caller_sleeping_ = false;
  bool quit_ = false;
};

}  // namespace twinsift::engine
