/*
 * Looks up cached digests on a second thread, ahead of the thread that consumes them. Run writes
 * answers into a ring and publishes its progress in answered_; Take waits for that, copies the
 * answer and reports back through taken_, which keeps Run from overwriting answers still to be
 * taken. Both counters are positions in the entries, not in the ring.
 */
#include "engine/cache_look_ahead.h"

namespace twinsift::engine {

std::unique_ptr<CacheLookAhead> CacheLookAhead::Start(HashCache& cache,
                                                      const GrowingArray<FileEntry>& entries,
                                                      std::size_t first, std::size_t last,
                                                      KeyOf key_of) {
  std::unique_ptr<HashCache::Reader> reader = cache.OpenReader();
  // A null result means there is no look-ahead, and the caller has to check for it.
  if (!reader) return nullptr;
  std::unique_ptr<CacheLookAhead> ahead(
      new CacheLookAhead(std::move(reader), entries, first, last, std::move(key_of)));
  // The thread starts once the object is fully built. It holds a raw pointer, which stays valid
  // because the destructor joins the thread.
  ahead->thread_ = std::thread([p = ahead.get()] { p->Run(); });
  return ahead;
}

CacheLookAhead::CacheLookAhead(std::unique_ptr<HashCache::Reader> reader,
                               const GrowingArray<FileEntry>& entries, std::size_t first,
                               std::size_t last, KeyOf key_of)
    : reader_(std::move(reader)),
      entries_(entries),
      first_(first),
      last_(last),
      key_of_(std::move(key_of)),
      ring_(kWindow),
      answered_(first),
      taken_(first) {}

CacheLookAhead::~CacheLookAhead() {
  Finish();
}

int CacheLookAhead::Finish() {
  // Joining makes the thread unjoinable, so a second call, such as the destructor's, only reads
  // the error.
  if (thread_.joinable()) {
    stop_ = true;
    // Setting stop_ alone would not wake a waiting Run: an atomic wait ends when the value
    // changes. This value also lies beyond any position Run could still be waiting for.
    taken_.store(last_ + kWindow, std::memory_order_release);
    taken_.notify_all();
    thread_.join();
  }
  return reader_->Error();
}

void CacheLookAhead::Run() {
  for (std::size_t begin = first_; begin < last_ && !stop_;) {
    std::size_t end = begin + 1;
    while (end < last_ && entries_[end].size == entries_[begin].size) ++end;
    // Only runs of neighbours with equal size are looked up: for sizes 5, 7, 7, 9 just the two 7s
    // are.
    const bool asked = end - begin >= 2;
    for (std::size_t i = begin; asked && i < end; ++i) {
      if (stop_.load(std::memory_order_relaxed)) return;
      // Room in the ring: the taker must be past the entry that used this slot before.
      for (std::size_t taken = taken_.load(std::memory_order_acquire); i >= taken + kWindow;
           taken = taken_.load(std::memory_order_acquire)) {
        if (stop_) return;
        taken_.wait(taken, std::memory_order_acquire);
      }
      Answer& answer = ring_[i % kWindow];
      // Clears what the slot's previous entry left, so an entry without a key gets an empty
      // answer.
      answer = {};
      if (const std::optional<CacheKey> key = key_of_(entries_[i])) {
        answer.digests = reader_->Find(*key, &answer.stamp);
      }
      // The release store makes the filled slot visible to Take, so it must follow the writes
      // above.
      answered_.store(i + 1, std::memory_order_release);
      answered_.notify_one();
    }
    if (!asked) {
      // A lone size moves the count on without writing its slot, so that slot says nothing about
      // this entry.
      answered_.store(end, std::memory_order_release);
      answered_.notify_one();
    }
    // A long read transaction would keep the search's own writes from being checkpointed.
    if (end / kTakenStep != begin / kTakenStep) reader_->EndRead();
    begin = end;
  }
  reader_->EndRead();
}

CacheLookAhead::Answer CacheLookAhead::Take(std::size_t i) {
  for (std::size_t answered = answered_.load(std::memory_order_acquire); answered <= i;
       answered = answered_.load(std::memory_order_acquire)) {
    answered_.wait(answered, std::memory_order_acquire);
  }
  // Copied before taken_ moves on, since Run may reuse the slot from then on.
  Answer answer = ring_[i % kWindow];
  // Progress is reported once per step to spare wake-ups. A step larger than kWindow, or a caller
  // that skips the last position of a step, could leave both threads waiting for each other.
  if ((i + 1) % kTakenStep == 0) {
    taken_.store(i + 1, std::memory_order_release);
    taken_.notify_one();
  }
  return answer;
}

}  // namespace twinsift::engine
