#include "engine/parallel_for.h"

#include <algorithm>
#include <chrono>

namespace twinsift::engine {

namespace {
// How long a thread between loops watches for the next one before it sleeps. The loops of a
// search follow each other within microseconds, and waking a thread that sleeps costs more.
constexpr std::chrono::microseconds kWatch{200};

// Watches until done() or kWatch has passed; true when done() came.
template <typename Done>
bool Watch(Done done) {
  const auto until = std::chrono::steady_clock::now() + kWatch;
  for (unsigned spins = 0;; ++spins) {
    if (done()) return true;
    // The clock costs more than a look at the flag: read it now and then.
    if (spins % 64 == 63 && std::chrono::steady_clock::now() >= until) return false;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
}
}  // namespace

ParallelFor::ParallelFor(unsigned helpers)
    // Threads that watch take a core each: more of them than cores would slow the ones at work.
    : watch_(helpers < std::max(1u, std::thread::hardware_concurrency())) {
  threads_.reserve(helpers);
  for (unsigned i = 0; i < helpers; ++i) threads_.emplace_back([this, i] { HelperLoop(i + 1); });
}

ParallelFor::~ParallelFor() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    generation_.fetch_add(1, std::memory_order_release);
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
  Run(count, body, nullptr);
}

void ParallelFor::Run(std::size_t count, const std::function<void(unsigned, std::size_t)>& body,
                      const std::function<void()>& first) {
  // Alone unless there are two things to share out.
  if (threads_.empty() || count + (first ? 1 : 0) < 2) {
    if (first) first();
    for (std::size_t i = 0; i < count; ++i) body(0, i);
    return;
  }
  bool wake;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    body_ = &body;
    count_ = count;
    next_ = 0;
    busy_.store(static_cast<unsigned>(threads_.size()), std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
    wake = sleeping_ != 0;
  }
  // Helpers still watching see the new generation without a call into the system.
  if (wake) wake_.notify_all();
  if (first) first();
  Work(0);
  if (!watch_ || !Watch([this] { return busy_.load(std::memory_order_acquire) == 0; })) {
    std::unique_lock<std::mutex> lock(mutex_);
    caller_sleeping_ = true;
    done_.wait(lock, [this] { return busy_.load(std::memory_order_acquire) == 0; });
    caller_sleeping_ = false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  body_ = nullptr;
}

void ParallelFor::HelperLoop(unsigned worker) {
  std::size_t seen = 0;
  for (;;) {
    if (watch_) Watch([&] { return generation_.load(std::memory_order_acquire) != seen; });
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ++sleeping_;
      wake_.wait(lock, [&] { return generation_.load(std::memory_order_relaxed) != seen; });
      --sleeping_;
      if (quit_) return;
      seen = generation_.load(std::memory_order_relaxed);
    }
    Work(worker);
    std::lock_guard<std::mutex> lock(mutex_);
    if (busy_.fetch_sub(1, std::memory_order_release) == 1 && caller_sleeping_) {
      done_.notify_one();
    }
  }
}

}  // namespace twinsift::engine
