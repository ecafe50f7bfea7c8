#include "engine/parallel_for.h"

#include <algorithm>

namespace twinsift::engine {

ParallelFor::ParallelFor(unsigned helpers) {
  threads_.reserve(helpers);
  for (unsigned i = 0; i < helpers; ++i) threads_.emplace_back([this, i] { HelperLoop(i + 1); });
}

ParallelFor::~ParallelFor() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

unsigned ParallelFor::DefaultHelpers() {
  // More than a few readers gains nothing on one disk and costs memory for their buffers.
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(cores, 1u, 4u) - 1;
}

unsigned ParallelFor::DefaultWaitingHelpers() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(8 * cores, 16u, 32u) - 1;
}

void ParallelFor::Work(unsigned worker) {
  for (std::size_t item; (item = next_.fetch_add(1)) < count_;) (*body_)(worker, item);
}

void ParallelFor::Run(std::size_t count, const std::function<void(unsigned, std::size_t)>& body) {
  if (threads_.empty() || count < 2) {
    for (std::size_t i = 0; i < count; ++i) body(0, i);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    body_ = &body;
    count_ = count;
    next_ = 0;
    busy_ = static_cast<unsigned>(threads_.size());
    ++generation_;
  }
  wake_.notify_all();
  Work(0);
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return busy_ == 0; });
  body_ = nullptr;
}

void ParallelFor::HelperLoop(unsigned worker) {
  std::size_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
      if (quit_) return;
      seen = generation_;
    }
    Work(worker);
    std::lock_guard<std::mutex> lock(mutex_);
    if (--busy_ == 0) done_.notify_one();
  }
}

}  // namespace twinsift::engine
