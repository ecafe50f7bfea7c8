#include "engine/hash_cache.h"

#include "engine/file_table.h"
#include "platform/hash_key.h"

namespace twinsift::engine {

bool StillAsKeyed(const platform::FileInfo& now, const CacheKey& key) {
  return now.kind == platform::EntryKind::kFile && now.size == key.size &&
         now.modified == key.modified && now.id == key.id && TimeKey(now.changed) == key.changed_ns;
}

std::optional<std::int64_t> TimeKey(const platform::FileTime& time) {
  std::int64_t ns = 0;
  if (__builtin_mul_overflow(time.seconds, std::int64_t{1000000000}, &ns) ||
      __builtin_add_overflow(ns, std::int64_t{time.nanoseconds}, &ns)) {
    return std::nullopt;
  }
  return ns;
}

std::optional<platform::FileTime> TimeOfKey(std::int64_t key) {
  if (key == kNoChangeTime) return std::nullopt;
  // Times before 1970 are negative: the nanoseconds within the second never are.
  std::int64_t seconds = key / 1'000'000'000;
  std::int64_t nanoseconds = key % 1'000'000'000;
  if (nanoseconds < 0) {
    nanoseconds += 1'000'000'000;
    --seconds;
  }
  return platform::FileTime{seconds, static_cast<std::int32_t>(nanoseconds)};
}

std::uint64_t HashKeyId(const platform::HashKey& key) {
  // A keyed hash of a fixed text: what a report already shows of any file, so nothing new.
  static constexpr char kText[] = "twinsift hash key id";
  std::uint32_t crc = 0;
  const Hash128 hash = ContentHasher(key).HashWhole(kText, sizeof kText - 1, &crc);
  return hash.low;
}

platform::PathString DefaultHashCacheFile() {
  const platform::PathString folder = platform::CacheFolder();
  return folder.empty() ? folder
                        : folder + platform::kPathDelimiter + platform::AsciiPath("hashes.sqlite");
}

}  // namespace twinsift::engine
