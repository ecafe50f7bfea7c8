// Looks files up in the checksum cache on a thread of its own, ahead of the search that takes
// the answers: a search that finds most files in the cache spends much of its time on lookups,
// and they need nothing the search does.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "engine/file_table.h"
#include "engine/hash_cache.h"

namespace twinsift::engine {

class CacheLookAhead {
 public:
  // The key of an entry, or none for one the cache is not asked about.
  using KeyOf = std::function<std::optional<CacheKey>(const FileEntry&)>;
  struct Answer {
    std::optional<CachedDigests> digests;
    bool stamp = false;  // to be stamped as used, through HashCache::NoteUsed
  };

  // Asks about every entry of [first, last) of entries, sorted by size, that shares its size
  // with another. nullptr when the cache gives no second connection.
  static std::unique_ptr<CacheLookAhead> Start(HashCache& cache,
                                               const GrowingArray<FileEntry>& entries,
                                               std::size_t first, std::size_t last, KeyOf key_of);
  ~CacheLookAhead();
  CacheLookAhead(const CacheLookAhead&) = delete;
  CacheLookAhead& operator=(const CacheLookAhead&) = delete;

  // The answer for entries[i], waiting for it if need be. Asked in order of i, and only for the
  // entries asked about.
  Answer Take(std::size_t i);
  // Stops; the reader's failure, 0 when none, for HashCache::TakeFailure.
  int Finish();

 private:
  CacheLookAhead(std::unique_ptr<HashCache::Reader> reader, const GrowingArray<FileEntry>& entries,
                 std::size_t first, std::size_t last, KeyOf key_of);
  void Run();

  // Answers wait in a ring of this many entries; the thread waits while it is full.
  static constexpr std::size_t kWindow = 4096;
  // The taker tells the thread how far it has come once per this many entries.
  static constexpr std::size_t kTakenStep = 256;
  // The thread waits for the taker to pass entries it has not yet told of: the ring must hold
  // more than that.
  static_assert(kTakenStep * 2 <= kWindow);

  std::unique_ptr<HashCache::Reader> reader_;
  const GrowingArray<FileEntry>& entries_;
  const std::size_t first_, last_;
  KeyOf key_of_;
  std::vector<Answer> ring_;
  std::atomic<std::size_t> answered_;  // entries before this one have their answers
  std::atomic<std::size_t> taken_;     // the taker is past the entries before this one
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace twinsift::engine
